#include "platform/output_file.h"

#include <windows.h>

#include <system_error>

#include "platform/encoding.h"
#include "platform/readable_by_others.h"
#include "platform/file_owner_win32.h"
#include "platform/unique_handle_win32.h"

namespace platform {

namespace {

// Whether the open file is a plain file (no link, no folder) with one name
// whose owner is the account this program runs as (ownedByUs).
bool ownPrivate(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1 ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
    return false;
  }
  return ownedByUs(file);
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, int64_t size, bool ownerOnly, std::string* reason) {
  auto fail = [&](DWORD error) {
    if (reason != nullptr) *reason = std::system_category().message(static_cast<int>(error));
    return nullptr;
  };
  if (size < 0) return fail(ERROR_INVALID_PARAMETER);
  const std::wstring native = gbkToWide(path);
  OwnerOnlyAttributes ownerOnlyAttributes;
  // CREATE_NEW fails on any existing name, a link included.
  const HANDLE file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  ownerOnly ? ownerOnlyAttributes.get() : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  std::unique_ptr<OutputFile> output(new OutputFile(reinterpret_cast<intptr_t>(file), size));
  // A sparse file where the file system has them: it takes room as bytes
  // arrive. Elsewhere the length is set without writing the file.
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  LARGE_INTEGER end{};
  end.QuadPart = size;
  if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    const DWORD error = GetLastError();
    output.reset();  // closed, so that it can be removed
    DeleteFileW(native.c_str());
    return fail(error);
  }
  return output;
}

std::unique_ptr<OutputFile> OutputFile::openExisting(const std::string& path, int64_t size) {
  if (size < 0) return nullptr;
  // With FILE_FLAG_OPEN_REPARSE_POINT a link is opened as itself, and then
  // refused below as not a plain file.
  const HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ | GENERIC_WRITE | READ_CONTROL,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  std::unique_ptr<OutputFile> output(new OutputFile(reinterpret_cast<intptr_t>(file), size));
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(file, &info);
  const int64_t length = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  if (!known || !ownPrivate(file) || length != size) return nullptr;
  return output;
}

// The object owns its handle, which the shared header keeps as an integer.
OutputFile::~OutputFile() { UniqueHandle(reinterpret_cast<HANDLE>(handle_)).close(); }

bool OutputFile::writeAt(int64_t position, std::string_view bytes) {
  if (position < 0 || position + static_cast<int64_t>(bytes.size()) > size_) return false;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  while (!bytes.empty()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
    DWORD written = 0;
    const DWORD ask = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(file, bytes.data(), ask, &written, &at) || written == 0) return false;
    bytes.remove_prefix(written);
    position += written;
  }
  return true;
}

bool isOwnPrivateFile(const std::string& path) {
  const HANDLE file = CreateFileW(gbkToWide(path).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  UniqueHandle held(file);
  return ownPrivate(file);
}

std::optional<int64_t> existingFileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(gbkToWide(path).c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  return static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

bool hasHoles(const std::string& path) {
  const HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  UniqueHandle held(file);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // Only a sparse file has ranges without blocks; any other reads as it
  // was written, its end as zeros.
  if (size <= 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_SPARSE_FILE) == 0) return false;
  FILE_ALLOCATED_RANGE_BUFFER whole{};
  whole.FileOffset.QuadPart = 0;
  whole.Length.QuadPart = size;
  // The first allocated range is enough: a file without holes has one that
  // covers it; a second range, or a first that starts late or ends early,
  // leaves a hole.
  FILE_ALLOCATED_RANGE_BUFFER ranges[1]{};
  DWORD returned = 0;
  const BOOL done = DeviceIoControl(file, FSCTL_QUERY_ALLOCATED_RANGES, &whole, sizeof whole, ranges, sizeof ranges,
                                    &returned, nullptr);
  if (!done && GetLastError() == ERROR_MORE_DATA) return true;
  if (!done) return false;
  if (returned < sizeof ranges[0]) return true;  // nothing allocated at all
  return ranges[0].FileOffset.QuadPart > 0 || ranges[0].FileOffset.QuadPart + ranges[0].Length.QuadPart < size;
}

bool readableByOthers(const std::string&) { return false; }

}  // namespace platform
