/*
 * Windows versions of the private temp directory, the private file writer and the ANSI-reachable
 * path, all taking and returning GBK converted to UTF-16 for the wide API. writePrivateFile opens
 * without truncating, checks the open handle, then truncates and writes. ansiReachablePath tries
 * the name as given, then the file's short name, then a file in userTempDirectory, else the name
 * unchanged.
 */
#include <windows.h>

#include "platform/encoding.h"
#include "platform/file_owner_win32.h"
#include "platform/unique_handle_win32.h"
#include "platform/user_temp_dir.h"

namespace platform {
namespace {

// The system's own description of an error code, without its line end.
std::string systemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates text, freed by LocalFree; n is 0 on
  // failure, giving an empty message.
  std::wstring message(text ? text : L"", n);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  // Nothing left after trimming falls back to the number, e.g. "error 5".
  if (message.empty()) message = L"error " + std::to_wstring(error);
  return wideToGbk(message);
}

// Whether the ANSI code page holds each character of `path`.
bool ansiHolds(const std::wstring& path) {
  if (path.empty()) return true;
  BOOL lost = FALSE;
  // WC_NO_BEST_FIT_CHARS makes a character without an exact mapping set lost instead of turning
  // into a look-alike; the null buffer only measures.
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, path.c_str(), static_cast<int>(path.size()),
                                    nullptr, 0, nullptr, &lost);
  return n > 0 && !lost;
}

// The short (8.3) name of an existing file or folder; empty when the system
// gives none.
std::wstring shortName(const std::wstring& path) {
  const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (n == 0) return L"";
  std::wstring out(n, L'\0');
  const DWORD written = GetShortPathNameW(path.c_str(), out.data(), n);
  // On success the count excludes the terminator; one at or above n means the buffer was too
  // small, treated as no name.
  if (written == 0 || written >= n) return L"";
  out.resize(written);
  return out;
}

}  // namespace

std::string ansiReachablePath(const std::string& wanted, const std::string& asciiName) {
  const std::wstring path = gbkToWide(wanted);
  if (ansiHolds(path)) return wanted;
  // The short name exists only for an existing file: make it empty, unless
  // something is there already.
  UniqueHandle made(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (made) {
    made.close();
    const std::wstring brief = shortName(path);
    if (!brief.empty() && ansiHolds(brief)) return wideToGbk(brief);
    // Without a usable short name the empty file is removed, leaving the path as it was.
    DeleteFileW(path.c_str());
  }
  if (const auto dir = userTempDirectory()) {
    std::wstring folder = gbkToWide(*dir);
    // The folder may need its own short name, e.g. when the user name holds characters the code
    // page lacks.
    if (!ansiHolds(folder)) folder = shortName(folder);
    if (!folder.empty() && ansiHolds(folder)) {
      if (folder.back() != L'\\') folder += L'\\';
      return wideToGbk(folder) + asciiName;
    }
  }
  return wanted;
}

std::optional<std::string> userTempDirectory() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH, buf);
  // n counts characters without the terminator; MAX_PATH or more means the buffer was too small.
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  std::wstring path(buf, n);
  if (path.back() != L'\\') path += L'\\';
  return wideToGbk(path);
}

bool writePrivateFile(const std::string& path, std::string_view bytes, std::string* reason) {
  auto fail = [&](std::string_view why) {
    if (reason) *reason = why;
    return false;
  };
  // Open without truncating: the file is checked before anything changes.
  UniqueHandle file(CreateFileW(gbkToWide(path).c_str(), GENERIC_WRITE | READ_CONTROL, 0, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));
  // OPEN_ALWAYS creates a missing file, share mode 0 keeps others out while it is checked and
  // written, and FILE_FLAG_OPEN_REPARSE_POINT opens a link itself so the attribute check sees it.
  if (!file) return fail(systemErrorText(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || GetFileType(file.get()) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      info.nNumberOfLinks != 1 || !ownedByUs(file.get())) {
    return fail(kNotOurFile);
  }
  auto lastError = [] {
    const DWORD e = GetLastError();
    // A failed call that left no error code still counts as a failure.
    return e ? e : static_cast<DWORD>(ERROR_GEN_FAILURE);
  };
  DWORD error = 0;
  if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) != 0 || !SetEndOfFile(file.get())) error = lastError();
  while (!error && !bytes.empty()) {
    // WriteFile takes a DWORD count, so large buffers go in chunks of at most 0x10000000 bytes.
    const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) {
      error = lastError();
    } else if (written == 0) {
      error = ERROR_WRITE_FAULT;
    }
    bytes.remove_prefix(written);
  }
  if (!file.close() && !error) error = lastError();
  return error ? fail(systemErrorText(error)) : true;
}

}  // namespace platform
