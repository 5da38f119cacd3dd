/*
 * Answers the directory queries on Windows with wide paths. Existence comes from file attributes,
 * writability from actually creating a probe file, and creation from walking the path's
 * separators.
 */
#include "platform/directories.h"

#include <windows.h>

#include "platform/encoding.h"
#include "platform/special_folders.h"
#include "platform/unique_handle_win32.h"

namespace platform {

namespace {

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool directoryExists(const std::string& dir) { return isDirectory(gbkToWide(dir)); }

bool directoryIsWritable(const std::string& dir) {
  std::wstring path = gbkToWide(dir);
  if (!isDirectory(path)) return false;
  // The separator is added so the probe name lands inside the folder, not beside it.
  if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
  // Access rights alone do not tell (a read-only medium, a protected program
  // folder): create a probe that vanishes when it is closed.
  const std::wstring probe = path + L"muxbrisk-" + std::to_wstring(GetCurrentProcessId()) + L".probe";
  // CREATE_NEW fails on an existing name, and the process ID in the name keeps two processes from
  // colliding.
  const UniqueHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // The handle closes on return, which deletes the probe.
  return static_cast<bool>(file);
}

bool isInstalledProgramFolder(const std::string&) { return false; }

bool makeDirectories(const std::string& dir) {
  const std::wstring path = gbkToWide(dir);
  if (path.empty()) return false;
  // The search starts at 3 to pass a drive prefix: for "C:\a\b" the first part is "C:\a", then the
  // whole path.
  for (size_t at = path.find_first_of(L"\\/", 3); ; at = path.find_first_of(L"\\/", at + 1)) {
    const std::wstring part = path.substr(0, at);
    // Failures are not checked here; the final isDirectory decides the result.
    if (!part.empty() && !isDirectory(part)) CreateDirectoryW(part.c_str(), nullptr);
    if (at == std::string::npos) break;
  }
  return isDirectory(path);
}

std::string userConfigDirectory() {
  constexpr int kApplicationData = 8;
  const std::string base = specialFolder(kApplicationData);
  if (base.empty()) return {};
  const std::string dir = base + "Muxbrisk\\";
  makeDirectories(dir);
  return dir;
}

}  // namespace platform
