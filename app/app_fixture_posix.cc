// Linux: the suites' runs show in no terminal emulator.
#include "app/app_fixture.h"
#include "platform/posix/terminal.h"

namespace app::testing {

PinnedConsoles::PinnedConsoles() { platform::posix::setTerminalOverride(""); }
PinnedConsoles::~PinnedConsoles() { platform::posix::setTerminalOverride(std::nullopt); }

}  // namespace app::testing
