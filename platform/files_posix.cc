/*
 * Implements the file calls on Linux. Each GBK path is converted to UTF-8 before the system call,
 * and names read back are converted to GBK. Wildcards are matched here against readdir entries.
 * replaceFileAtomically writes a uniquely named temporary beside the target, copies the target's
 * mode, syncs the temporary, renames it over the target and then syncs the directory.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/encoding.h"

namespace platform {

namespace {

// Length of the UTF-8 character that starts with `lead` (1 for a stray byte).
size_t utf8Length(unsigned char lead) {
  // Lead bytes from 0xF0 start four-byte characters, from 0xE0 three-byte ones and from 0xC0
  // two-byte ones. ASCII and continuation bytes count as one, so matching always moves forward.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Wildcard match of a whole name: '*' any run of characters, '?' exactly one
// (UTF-8) character, everything else itself.
bool matchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy matching that backtracks to the last '*': starP is the pattern position after that
  // star, and starN is how far into the name the star reaches. Example: for "ab.txt" against
  // "*.txt", the star first takes nothing; '.' fails on 'a' and then on 'b', so starN grows twice,
  // and ".txt" then matches the rest.
  size_t n = 0, p = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = ++p;
      starN = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      // '?' consumes one whole UTF-8 character, so the three bytes of 视 count as one.
      n += utf8Length(static_cast<unsigned char>(name[n]));
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP;
      starN += utf8Length(static_cast<unsigned char>(name[starN]));
      n = starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size() && n == name.size();
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves the remaining bytes for the next pass.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a write should replace: a link is followed to its target.
std::string replacementTarget(const std::string& path) {
  struct stat st {};
  // A path that is not a link, or that lstat cannot read, is used as given.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string target(resolved);
  ::free(resolved);
  return target;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

bool fileExists(const std::string& pathOrPattern) {
  if (pathOrPattern.empty()) return false;
  const std::string path = gbkToUtf8(pathOrPattern);
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat st {};
  // Without wildcards lstat decides, so a link that points nowhere still counts as existing.
  if (!hasWildcard(name)) return ::lstat(path.c_str(), &st) == 0;
  const std::string dir = directoryOf(path);
  if (hasWildcard(dir)) return false;
  // Plain matching of "*.*" would require a dot in the name; here it matches every entry, as it
  // does on Windows.
  const std::string pattern = name == "*.*" ? "*" : name;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(d)) {
    if (matchesPattern(entry->d_name, pattern)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::vector<std::string> namesEndingWith(const std::string& folder, std::string_view suffix, size_t most) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "." : gbkToUtf8(folder).c_str());
  if (d == nullptr) return names;
  // looked counts every entry read, matching or not, so most limits how much of the directory is
  // read rather than how many names are returned.
  for (size_t looked = 0; looked < most; ++looked) {
    const dirent* entry = ::readdir(d);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    // The name must be longer than the suffix, so a name that is the suffix alone is left out;
    // only names that match are converted to GBK.
    if (name.size() > suffix.size() && name.ends_with(suffix)) names.push_back(utf8ToGbk(std::string(name)));
  }
  ::closedir(d);
  return names;
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(gbkToUtf8(path).c_str(), &st) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (a.empty() || b.empty() || ::stat(gbkToUtf8(a).c_str(), &sa) != 0 || ::stat(gbkToUtf8(b).c_str(), &sb) != 0)
    return false;
  // stat follows links, so comparing device and inode makes a link and its target compare equal.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool writeFile(const std::string& path, std::span<const std::string_view> pieces) {
  if (path.empty()) return false;
  const int fd = ::open(gbkToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::string_view piece : pieces) {
    if (!writeAll(fd, piece)) {
      ok = false;
      break;
    }
  }
  // close can report a write error that was delayed, so its result counts too.
  if (::close(fd) != 0) ok = false;
  return ok;
}

std::optional<std::string> readFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  const int fd = ::open(gbkToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  // Reads in 64 KiB chunks until read returns 0. For a directory, open succeeds but read fails,
  // which gives nullopt.
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    content.append(chunk, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  const std::string target = replacementTarget(gbkToUtf8(path));
  // mode stays 0666 only when the target does not exist yet; the temporary then keeps the mode
  // that open and the umask gave it.
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    // A file without any write permission is read-only even for root, as
    // the read-only attribute is on Windows.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) return false;
    mode = st.st_mode & 07777;
  }
  // Example: pid 4242 and counter 7 give "<target>.tmp-4242-7" in the target's own directory, so
  // the rename stays on one file system.
  const std::string temp = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                           std::to_string(g_tempCounter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes);
  if (ok && mode != 0666) ok = ::fchmod(fd, mode) == 0;
  // The data is synced before the rename, so the name is not switched to contents that have not
  // yet reached the disk.
  if (ok) ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  const int dirFd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

bool deleteFile(const std::string& path) {
  if (path.empty()) return false;
  return ::unlink(gbkToUtf8(path).c_str()) == 0;
}

bool makeExecutable(const std::string& path) {
  if (path.empty()) return false;
  const std::string p = gbkToUtf8(path);
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const mode_t reads = st.st_mode & 0444;
  // Each read bit shifted right by two is the execute bit of the same class. For 0644, reads is
  // 0444, which shifts to 0111, giving 0755.
  return ::chmod(p.c_str(), (st.st_mode & 07777) | (reads >> 2)) == 0;
}

std::string currentDirectory() {
  // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles until the path
  // fits.
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return utf8ToGbk(buffer.data());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool setCurrentDirectory(const std::string& path) {
  if (path.empty()) return false;
  return ::chdir(gbkToUtf8(path).c_str()) == 0;
}

std::string moduleFileName() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    // readlink adds no terminating zero and cuts long results short. A length equal to the buffer
    // size may therefore be cut, so the buffer doubles and the call is retried.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<size_t>(length) < buffer.size())
      return utf8ToGbk(std::string_view(buffer.data(), static_cast<size_t>(length)));
    buffer.resize(buffer.size() * 2);
  }
}

bool moveFile(const std::string& from, const std::string& to, bool replace, std::string& error) {
  const std::string source = gbkToUtf8(from), target = gbkToUtf8(to);
  if (replace) {
    if (::rename(source.c_str(), target.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
  }
  // RENAME_NOREPLACE makes the kernel fail with EEXIST instead of replacing the target.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only EINVAL and ENOSYS lead to the fallback; any other error, EEXIST included, is the answer.
  if (errno != EINVAL && errno != ENOSYS) {
    error = std::strerror(errno);
    return false;
  }
  // A file system without the no-replace rename: a hard link fails when the
  // target exists, and then the source name goes.
  if (::link(source.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  ::unlink(source.c_str());
  return true;
}

}  // namespace platform
