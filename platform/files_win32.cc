/*
 * Wraps Win32 file calls behind functions that take and return GBK paths, converting each path
 * with gbkToWide before a call and returned names with wideToGbk. Most of them refuse an empty
 * path without touching the system. Writes go through writeAll. replaceFileAtomically builds on it
 * with a uniquely named temporary file and a rename, drawing names from g_tempCounter, which every
 * call in the process shares.
 */
#include "platform/files.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>
#include <vector>

#include "platform/encoding.h"
#include "platform/unique_handle_win32.h"

namespace platform {

namespace {

// WriteFile may write less than asked, so the loop drops what was written and retries with the
// rest. Each call is capped at 0x40000000 bytes so its size fits a DWORD. A call that fails or
// writes nothing returns false, so the loop cannot spin.
bool writeAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// fetch_add gives each call in the process its own number, even across threads.
std::atomic<unsigned> g_tempCounter{0};

}  // namespace

// FindFirstFileW accepts wildcards, so a pattern counts as existing when any entry matches it.
bool fileExists(const std::string& pathOrPattern) {
  if (pathOrPattern.empty()) return false;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(gbkToWide(pathOrPattern).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// Searches folder\*suffix. `most` bounds the entries examined, not the names kept, and the first
// entry is always examined. A name that is only the suffix is dropped: for ".srt", "a.srt" is kept
// and ".srt" is not.
std::vector<std::string> namesEndingWith(const std::string& folder, std::string_view suffix, size_t most) {
  std::vector<std::string> names;
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += "*";
  pattern += suffix;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileExW(gbkToWide(pattern).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                       nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return names;
  size_t looked = 0;
  do {
    // The pattern also matches short (8.3) names: the long name decides.
    std::string name = wideToGbk(data.cFileName);
    if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(std::move(name));
  } while (++looked < most && FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

bool pathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesW(gbkToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Two paths are the same file when the volume serial and the file index agree, whatever their
// spelling. Access 0 with FILE_FLAG_BACKUP_SEMANTICS lets folders open too. Any open failure gives
// false.
bool sameFile(const std::string& a, const std::string& b) {
  auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    UniqueHandle file(CreateFileW(gbkToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return static_cast<bool>(file) && GetFileInformationByHandle(file.get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  if (a.empty() || b.empty() || !identify(a, ia) || !identify(b, ib)) return false;
  return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

// CREATE_ALWAYS empties an existing file, and share mode 0 keeps others out while the pieces go in
// order. A failed close also gives false.
bool writeFile(const std::string& path, std::span<const std::string_view> pieces) {
  if (path.empty()) return false;
  UniqueHandle file(CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = true;
  for (std::string_view piece : pieces) {
    if (!writeAll(file.get(), piece)) {
      ok = false;
      break;
    }
  }
  if (!file.close()) ok = false;
  return ok;
}

// Reads 64 KiB at a time until a read returns zero bytes. A failed read gives nullopt, not the
// part already read.
std::optional<std::string> readFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const UniqueHandle file(CreateFileW(gbkToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    content.append(chunk, got);
  }
  return content;
}

// Refuses folders and read-only targets. The bytes go to a temporary such as "a.txt.tmp-1234-0"
// (process id 1234, counter 0), which CREATE_NEW will not reuse. The temporary is flushed, closed
// and renamed over the target; on any failure it is deleted.
bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  const std::wstring target = gbkToWide(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
    return false;
  const std::wstring temp = target + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(g_tempCounter.fetch_add(1));
  UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  bool ok = writeAll(file.get(), bytes) && FlushFileBuffers(file.get());
  if (!file.close()) ok = false;
  if (ok)
    ok = MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

bool deleteFile(const std::string& path) {
  if (path.empty()) return false;
  return DeleteFileW(gbkToWide(path).c_str()) != FALSE;
}

// True exactly when the path is non-empty and something matches it; nothing on disk changes.
bool makeExecutable(const std::string& path) { return !path.empty() && fileExists(path); }

// A buffer that is too small makes GetCurrentDirectoryW return the size needed, terminator
// included. For a 300-character folder, 260 slots return 301, and the retry returns 300.
std::string currentDirectory() {
  for (DWORD size = MAX_PATH;;) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, buffer.data());
    if (length == 0) return {};
    if (length < size) {
      buffer.resize(length);
      return wideToGbk(buffer);
    }
    size = length;
  }
}

bool setCurrentDirectory(const std::string& path) {
  if (path.empty()) return false;
  return SetCurrentDirectoryW(gbkToWide(path).c_str()) != 0;
}

// GetModuleFileNameW returns the full size when it truncates, so the buffer doubles (260, 520, …)
// until the length falls below it.
std::string moduleFileName() {
  for (DWORD size = MAX_PATH;; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) {
      buffer.resize(length);
      return wideToGbk(buffer);
    }
  }
}

// Trailing periods, CR and LF are stripped from the system message, so "…specified.\r\n" becomes
// "…specified".
bool moveFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
  if (MoveFileExW(gbkToWide(from).c_str(), gbkToWide(to).c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return true;
  error = std::system_category().message(static_cast<int>(GetLastError()));
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == '.')) error.pop_back();
  return false;
}

}  // namespace platform
