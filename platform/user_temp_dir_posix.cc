/*
 * Finds a directory private to the current user and writes files there on Linux, judging ownership
 * and mode with lstat and fstat rather than by name. Paths arrive and leave in GBK and are turned
 * into UTF-8 only for the system calls. writePrivateFile opens first, checks the open descriptor,
 * and only then changes mode, truncates and writes, so the file checked is the file written.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/encoding.h"
#include "platform/user_temp_dir.h"

namespace platform {
namespace {

// A real directory of ours that nobody else may enter.
bool isPrivateDirectory(const std::string& path) {
  // lstat rather than stat, so a link to a private directory is seen as a link and refused; the
  // mode must be exactly 0700, so 0750 or 02700 fails too.
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 07777) == 0700;
}

std::string withSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::optional<std::string> userTempDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    if (isPrivateDirectory(runtime)) return utf8ToGbk(withSlash(runtime));
  }
  std::string base = "/tmp";
  if (const char* tmp = std::getenv("TMPDIR"); tmp && tmp[0] == '/') base = tmp;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string dir = (base == "/" ? "" : base) + "/muxbrisk-" + std::to_string(geteuid());
  // EEXIST is not a failure: whoever made the existing entry, the check below judges it, and mkdir
  // never loosens it.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  if (!isPrivateDirectory(dir)) return std::nullopt;
  return utf8ToGbk(withSlash(dir));
}

bool writePrivateFile(const std::string& path, std::string_view bytes, std::string* reason) {
  auto fail = [&](std::string_view why) {
    if (reason) *reason = why;
    return false;
  };
  auto systemFail = [&](int error) { return fail(utf8ToGbk(std::strerror(error))); };
  const std::string p = gbkToUtf8(path);
  // O_NONBLOCK keeps a planted FIFO from blocking the open; the checks below
  // refuse it.
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  // O_NOFOLLOW makes open fail with ELOOP on a link at the last component, reported as not our
  // file.
  if (fd < 0) return errno == ELOOP ? fail(kNotOurFile) : systemFail(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1) {
    close(fd);
    return fail(kNotOurFile);
  }
  int error = 0;
  // Each step runs only when the one before succeeded, and the first errno is the one reported.
  if ((st.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0) error = errno;
  if (!error && ftruncate(fd, 0) != 0) error = errno;
  while (!error && !bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes would loop forever, so it ends the loop as EIO.
      error = n < 0 ? errno : EIO;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (close(fd) != 0 && !error) error = errno;
  return error ? systemFail(error) : true;
}

std::string ansiReachablePath(const std::string& wanted, const std::string&) { return wanted; }

}  // namespace platform
