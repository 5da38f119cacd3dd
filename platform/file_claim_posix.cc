/*
 * Claims a file on Linux by holding an exclusive, non-blocking flock on a descriptor for as long
 * as the object lives. deleteUnclaimed tries the same lock on a fresh descriptor and unlinks the
 * file only when it gets that lock. Moves hand the descriptor over and leave -1 behind, so only
 * one object closes it.
 */
#include "platform/file_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/encoding.h"

namespace platform {

FileClaim::FileClaim(const std::string& path) {
  const std::string name = gbkToUtf8(path);
  handle_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  // When another open file holds the lock, LOCK_NB fails at once and the descriptor is closed
  // again, so held() is false while the file that open created stays.
  if (handle_ >= 0 && ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) != 0) release();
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

bool FileClaim::held() const { return handle_ >= 0; }

void FileClaim::release() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

bool deleteUnclaimed(const std::string& path) {
  const std::string name = gbkToUtf8(path);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  bool deleted = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) deleted = ::unlink(name.c_str()) == 0;
  ::close(fd);
  return deleted;
}

}  // namespace platform
