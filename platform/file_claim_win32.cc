/*
 * Claims a file on Windows by keeping a handle open that shares reading, writing and deleting.
 * deleteUnclaimed opens the file with no sharing and with delete-on-close, which fails while any
 * other handle is open. The HANDLE is kept in the same intptr_t field the Linux descriptor uses,
 * with -1 for none, and moves transfer it.
 */
#include "platform/file_claim.h"

#include <windows.h>

#include "platform/encoding.h"

namespace platform {

namespace {

std::wstring wide(const std::string& gbk) { return gbkToWide(gbk); }

}  // namespace

FileClaim::FileClaim(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    // Child processes do not inherit the handle, so a child left running keeps no handle open on
    // the file after this process ends.
    SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    handle_ = reinterpret_cast<intptr_t>(h);
  }
}

FileClaim::~FileClaim() { release(); }

FileClaim::FileClaim(FileClaim&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

bool FileClaim::held() const { return handle_ != -1; }

void FileClaim::release() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

// Opening without any sharing fails while another handle is open; the file
// then goes when this handle closes.
bool deleteUnclaimed(const std::string& path) {
  HANDLE h = CreateFileW(wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace platform
