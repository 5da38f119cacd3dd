#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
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

// The folder of this program's executable, without a trailing separator;
// empty when unknown.
std::wstring programFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      std::wstring full(path.data(), n);
      const size_t cut = full.find_last_of(L"\\/");
      return cut == std::wstring::npos ? std::wstring() : full.substr(0, cut);
    }
    path.resize(path.size() * 2);
  }
}

bool sameName(const std::wstring& entry, std::wstring_view name) {
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (towupper(entry[i]) != towupper(name[i])) return false;
  return true;
}

// The environment of the command interpreter: this process's own, with
// NoDefaultCurrentDirectoryInExePath set, so that cmd never runs a program
// from its current folder, and the program's folder first in PATH, so that
// an ffmpeg.exe placed beside the program is still found first.
std::vector<wchar_t> interpreterEnvironment(const std::wstring& folder) {
  std::vector<std::wstring> entries;
  std::wstring path;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* at = block; *at; at += wcslen(at) + 1) {
      std::wstring entry(at);
      if (sameName(entry, L"PATH")) path = entry.substr(5);
      else if (!sameName(entry, L"NoDefaultCurrentDirectoryInExePath")) entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  entries.push_back(L"NoDefaultCurrentDirectoryInExePath=1");
  entries.push_back(L"PATH=" + (folder.empty() ? path : path.empty() ? folder : folder + L";" + path));
  std::vector<wchar_t> out;
  for (const std::wstring& e : entries) out.insert(out.end(), e.c_str(), e.c_str() + e.size() + 1);
  out.push_back(L'\0');
  return out;
}

}  // namespace

bool startProgram(const std::string& commandLine, bool wait, int showMode) {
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
  const std::wstring folder = interpreter ? programFolder() : std::wstring();
  std::vector<wchar_t> environment = interpreter ? interpreterEnvironment(folder) : std::vector<wchar_t>();
  if (!CreateProcessW(interpreter ? application->c_str() : nullptr, buffer.data(), nullptr, nullptr, FALSE,
                      interpreter ? CREATE_UNICODE_ENVIRONMENT : 0, interpreter ? environment.data() : nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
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
