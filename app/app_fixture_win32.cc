// Windows: each run shows in a console of its own, which closes when the
// run ends; there is nothing to choose.
#include "app/app_fixture.h"

namespace app::testing {

PinnedConsoles::PinnedConsoles() = default;
PinnedConsoles::~PinnedConsoles() = default;

}  // namespace app::testing
