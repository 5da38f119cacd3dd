#include "platform/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "platform/encoding.h"
#include "platform/readable_by_others.h"

namespace platform {

namespace {

bool ownPrivate(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, int64_t size, bool ownerOnly,
                                               std::string* reason) {
  auto fail = [&](int error) {
    if (reason != nullptr) *reason = utf8ToGbk(std::strerror(error));
    return nullptr;
  };
  if (size < 0) return fail(EINVAL);
  const std::string native = gbkToUtf8(path);
  // O_EXCL with O_CREAT never follows a link of that name: it fails instead.
  const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, ownerOnly ? 0600 : 0644);
  if (fd < 0) return fail(errno);
  // The file gets its length without its blocks (a sparse file that fills
  // as bytes arrive, as curl's and aria2c's do), once the disk is seen to
  // have room for it, so that a disk that cannot take it fails before
  // anything is written.
  struct statvfs disk {};
  int error = 0;
  if (::fstatvfs(fd, &disk) == 0 &&
      static_cast<unsigned long long>(size) / disk.f_frsize > static_cast<unsigned long long>(disk.f_bavail)) {
    error = ENOSPC;
  } else if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    ::unlink(native.c_str());
    return fail(error);
  }
  return std::unique_ptr<OutputFile>(new OutputFile(fd, size));
}

std::unique_ptr<OutputFile> OutputFile::openExisting(const std::string& path, int64_t size) {
  if (size < 0) return nullptr;
  // O_NOFOLLOW refuses a link of that name.
  const int fd = ::open(gbkToUtf8(path).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !ownPrivate(info) || info.st_size != static_cast<off_t>(size)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<OutputFile>(new OutputFile(fd, size));
}

OutputFile::~OutputFile() { ::close(static_cast<int>(handle_)); }

bool OutputFile::writeAt(int64_t position, std::string_view bytes) {
  if (position < 0 || position + static_cast<int64_t>(bytes.size()) > size_) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(position));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
    position += n;
  }
  return true;
}

bool isOwnPrivateFile(const std::string& path) {
  struct stat info {};
  return ::lstat(gbkToUtf8(path).c_str(), &info) == 0 && ownPrivate(info);
}

std::optional<int64_t> existingFileSize(const std::string& path) {
  struct stat info {};
  if (::lstat(gbkToUtf8(path).c_str(), &info) != 0) return std::nullopt;
  return static_cast<int64_t>(info.st_size);
}

bool hasHoles(const std::string& path) {
  const int fd = ::open(gbkToUtf8(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  bool holes = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // The first hole: the file's end when it has none. A file system that
    // knows no holes says the end, or fails the call.
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    holes = hole >= 0 && hole < info.st_size;
  }
  ::close(fd);
  return holes;
}

bool readableByOthers(const std::string& path) {
  struct stat info {};
  if (::stat(gbkToUtf8(path).c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH)) != 0;
}

}  // namespace platform
