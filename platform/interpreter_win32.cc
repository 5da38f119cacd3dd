/*
 * Finds the executable's folder and builds the environment block cmd starts with. The block copies
 * this process's variables but drops PATH, NoDefaultCurrentDirectoryInExePath and entries starting
 * with leaveOut. It then adds NoDefaultCurrentDirectoryInExePath=1, a PATH with the quoted folder
 * first, and the caller's variables.
 */
#include "platform/interpreter_win32.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

namespace platform {

namespace {

bool sameName(const std::wstring& entry, std::wstring_view name) {
  // A match needs the entry longer than the name with '=' right after it, compared without case,
  // so Path= counts as PATH.
  if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (towupper(entry[i]) != towupper(name[i])) return false;
  return true;
}

bool startsWith(const std::wstring& entry, std::wstring_view prefix) {
  // An empty prefix matches nothing, so the default leaveOut removes no entry.
  return !prefix.empty() && entry.size() >= prefix.size() &&
         _wcsnicmp(entry.c_str(), std::wstring(prefix).c_str(), prefix.size()) == 0;
}

}  // namespace

std::wstring programFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the name was cut, so the buffer doubles and the call
    // repeats; 0 means failure.
    if (n < path.size()) {
      std::wstring full(path.data(), n);
      const size_t cut = full.find_last_of(L"\\/");
      return cut == std::wstring::npos ? std::wstring() : full.substr(0, cut);
    }
    path.resize(path.size() * 2);
  }
}

std::vector<wchar_t> interpreterEnvironment(const std::wstring& folder,
                                            const std::vector<std::pair<std::wstring, std::wstring>>& variables,
                                            std::wstring_view leaveOut) {
  std::vector<std::wstring> entries;
  std::wstring path;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* at = block; *at; at += wcslen(at) + 1) {
      std::wstring entry(at);
      if (sameName(entry, L"PATH")) path = entry.substr(5);
      else if (!sameName(entry, L"NoDefaultCurrentDirectoryInExePath") && !startsWith(entry, leaveOut))
        entries.push_back(std::move(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  entries.push_back(L"NoDefaultCurrentDirectoryInExePath=1");
  // In quotes, so that a ';' of the folder's name does not cut it in two,
  // and no piece of it becomes a folder that cmd searches.
  const std::wstring first = L"\"" + folder + L"\"";
  // Folder C:\a and old PATH X give "C:\a";X; an empty folder keeps the old PATH unchanged.
  entries.push_back(L"PATH=" + (folder.empty() ? path : path.empty() ? first : first + L";" + path));
  for (const auto& [name, value] : variables) entries.push_back(name + L"=" + value);
  std::vector<wchar_t> out;
  // Each entry keeps its terminating zero, and one more zero ends the block.
  for (const std::wstring& e : entries) out.insert(out.end(), e.c_str(), e.c_str() + e.size() + 1);
  out.push_back(L'\0');
  return out;
}

}  // namespace platform
