// The message box: MessageBoxW with the caller's flags.
#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_control.h"

namespace platform::win32 {

int Win32Backend::messageBox(const MessageBoxRequest& request) {
  return MessageBoxW(toHwnd(request.parent), gbkToWide(request.text).c_str(), gbkToWide(request.caption).c_str(),
                     request.flags);
}

}  // namespace platform::win32
