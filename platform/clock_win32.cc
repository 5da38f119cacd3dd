/*
 * Reads the tick count and the local calendar time from the Windows API, field by field.
 */
#include "platform/clock.h"

#include <windows.h>

namespace platform {

uint32_t tickCountMs() { return GetTickCount(); }

}  // namespace platform

namespace platform {

LocalTime localTimeNow() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace platform
