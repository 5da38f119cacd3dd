// The update flow. The version check, the reminder and the download window
// arrive with the download engine; until then the check finds nothing to
// offer and the update windows' handlers have nothing to do.
#include "app/app.h"

namespace app {

void runVersionCheck() {}

int64_t onUpdateReminderCreated(const Args&) { return 0; }
int64_t onUpdateYes(const Args&) { return 0; }
int64_t onUpdateNo(const Args&) { return 0; }
int64_t onUpdateButton(const Args&) { return 0; }
int64_t onProgressTick(const Args&) { return 0; }

}  // namespace app
