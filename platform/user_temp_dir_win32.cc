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
  std::wstring message(text ? text : L"", n);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
    message.pop_back();
  if (message.empty()) message = L"error " + std::to_wstring(error);
  return wideToGbk(message);
}

}  // namespace

std::optional<std::string> userTempDirectory() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH, buf);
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
  if (!file) return fail(systemErrorText(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info) || GetFileType(file.get()) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      info.nNumberOfLinks != 1 || !ownedByUs(file.get())) {
    return fail(kNotOurFile);
  }
  auto lastError = [] {
    const DWORD e = GetLastError();
    return e ? e : static_cast<DWORD>(ERROR_GEN_FAILURE);
  };
  DWORD error = 0;
  if (SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) != 0 || !SetEndOfFile(file.get())) error = lastError();
  while (!error && !bytes.empty()) {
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
