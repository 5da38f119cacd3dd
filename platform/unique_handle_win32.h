#pragma once
// UniqueHandle (Windows): the owner of one Win32 kernel handle (a file, a
// process, a thread, a pipe end, a token), which it closes when it goes, so
// that every way out of a function closes what the function opened.
#include <windows.h>

#include <utility>

namespace platform {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // Owns `handle`. nullptr and INVALID_HANDLE_VALUE both stand for none, as
  // CreateFileW fails with the one and most other functions with the other.
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { close(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Closes the handle now; false when CloseHandle fails, which for a file
  // written to can mean that its last bytes did not reach the disk. True
  // when there was none.
  bool close() {
    const HANDLE handle = std::exchange(handle_, nullptr);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != FALSE;
  }

  // Where a call that makes a handle stores it (CreatePipe,
  // OpenProcessToken); a handle held before is closed first.
  HANDLE* receive() {
    close();
    return &handle_;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A started process's two handles, as CreateProcessW fills them in a
// PROCESS_INFORMATION.
struct ProcessHandles {
  UniqueHandle process;
  UniqueHandle thread;
  explicit ProcessHandles(const PROCESS_INFORMATION& info) : process(info.hProcess), thread(info.hThread) {}
};

}  // namespace platform
