#include "platform/clock.h"

#include <windows.h>

namespace platform {

uint32_t tickCountMs() { return GetTickCount(); }

}  // namespace platform
