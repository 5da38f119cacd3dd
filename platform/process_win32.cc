#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/process.h"
#include "platform/interpreter_win32.h"
#include "platform/unique_handle_win32.h"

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

// The command interpreter, when the command line names it by its bare name
// ("cmd" or "cmd.exe", any case, quoted or not): the one in the system
// directory. Left to the search, it would be looked for first in the
// program's folder and in the current folder, which a file pick moves.
// Empty for any other program, nullopt when the system directory is unknown.
std::optional<std::wstring> commandInterpreterFor(const std::wstring& commandLine) {
  size_t at = commandLine.find_first_not_of(L" \t");
  if (at == std::wstring::npos) return std::wstring();
  std::wstring program;
  bool quoted = false;
  for (; at < commandLine.size(); ++at) {
    const wchar_t c = commandLine[at];
    if (c == L'"') {
      quoted = !quoted;
    } else if ((c == L' ' || c == L'\t') && !quoted) {
      break;
    } else {
      program += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
  }
  if (program != L"cmd" && program != L"cmd.exe") return std::wstring();
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return std::wstring(system, n) + L"\\cmd.exe";
}

}  // namespace

bool startProgram(const std::string& commandLine, bool wait, int showMode, const std::string& batchFolder) {
  // CreateProcessW may write into the command line: it needs its own buffer.
  const std::wstring wide = gbkToWide(commandLine);
  const std::optional<std::wstring> application = commandInterpreterFor(wide);
  if (!application) return false;
  std::vector<wchar_t> buffer(wide.begin(), wide.end());
  buffer.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = showCommand(showMode);
  PROCESS_INFORMATION info{};
  // The command interpreter starts in the program's own folder, whatever
  // folder this process is in.
  const bool interpreter = !application->empty();
  const std::wstring folder = !interpreter ? std::wstring() : batchFolder.empty() ? programFolder() : gbkToWide(batchFolder);
  std::vector<wchar_t> environment = interpreter ? interpreterEnvironment(folder) : std::vector<wchar_t>();
  if (!CreateProcessW(interpreter ? application->c_str() : nullptr, buffer.data(), nullptr, nullptr, FALSE,
                      interpreter ? CREATE_UNICODE_ENVIRONMENT : 0, interpreter ? environment.data() : nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    return false;
  }
  ProcessHandles started(info);
  if (wait) {
    WaitForSingleObject(started.process.get(), INFINITE);
  } else {
    WaitForInputIdle(started.process.get(), 1000);
  }
  return true;
}

}  // namespace platform
