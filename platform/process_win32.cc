#include <windows.h>

#include <vector>

#include "platform/encoding.h"
#include "platform/process.h"

namespace platform {
namespace {

WORD showCommand(int showMode) {
  switch (showMode) {
    case 1:
      return SW_HIDE;
    case 3:
      return SW_SHOWMINIMIZED;
    case 4:
      return SW_SHOWMAXIMIZED;
    case 5:
      return SW_SHOWNOACTIVATE;
    case 6:
      return SW_MINIMIZE;
    default:
      return SW_SHOWNORMAL;
  }
}

}  // namespace

bool startProgram(const std::string& commandLine, bool wait, int showMode) {
  // CreateProcessW may write into the command line: it needs its own buffer.
  const std::wstring wide = gbkToWide(commandLine);
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showCommand(showMode);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return false;
  }
  if (wait) {
    WaitForSingleObject(info.hProcess, INFINITE);
  } else {
    WaitForInputIdle(info.hProcess, 1000);
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

}  // namespace platform
