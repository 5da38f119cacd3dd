/*
 * Carries out the batch interpreter's effects on Linux: each method converts its GBK strings to
 * UTF-8 before touching the console, files or processes. killByName walks /proc for the current
 * user's processes and matches each one's exe link and comm with imageNameMatches. startDetached
 * spawns into a new session with stdin from null, and runShell runs the line through /bin/sh while
 * the interpreter ignores Ctrl-C until the child ends.
 */
#include "platform/posix/real_batch_effects.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/encoding.h"
#include "platform/posix/command_line.h"
#include "platform/posix/spawn.h"
#include "text/ascii.h"

namespace platform::batch {
namespace {

// The longest command name the kernel keeps in comm; a comm of exactly this length may be cut off.
constexpr size_t kCommLength = 15;

std::string utf8(const std::string& gbk) { return gbkToUtf8(gbk); }

std::string readSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[256];
  // A single read of at most 256 bytes is taken; a failed or empty read gives an empty string.
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string exeBaseName(const std::string& procDir) {
  char buf[4096];
  const ssize_t n = readlink((procDir + "/exe").c_str(), buf, sizeof buf);
  // A failed readlink, or a target that fills the whole buffer and so may be cut off, gives no
  // name.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  std::string target(buf, static_cast<size_t>(n));
  // A running program whose file was deleted or replaced.
  constexpr std::string_view deleted = " (deleted)";
  if (target.size() > deleted.size() && target.ends_with(deleted)) {
    target.resize(target.size() - deleted.size());
  }
  // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole target is kept.
  return target.substr(target.rfind('/') + 1);
}

bool isNumber(const char* s) {
  if (!*s) return false;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
  }
  return true;
}

// Waits for a child while the interpreter itself ignores Ctrl-C and Ctrl-\,
// as a shell does: the key ends the command, the script goes on.
int waitIgnoringInterrupts(pid_t pid) {
  struct sigaction ignore {};
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const int status = posix::waitForExit(pid);
  // The saved handlers come back after the wait, so the interpreter again reacts to these keys as
  // it did before.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return status;
}

}  // namespace

bool imageNameMatches(std::string_view wanted, std::string_view exeName, std::string_view comm) {
  if (wanted.empty()) return false;
  std::string_view bare = wanted;
  if (text::endsWithIgnoreCase(bare, ".exe")) bare.remove_suffix(4);
  // Matches the name as given or with ".exe" dropped; the comparison itself is case-sensitive, so
  // "ffmpeg.EXE" matches a process named ffmpeg or ffmpeg.EXE.
  const auto is = [&](std::string_view name) { return !name.empty() && (name == wanted || name == bare); };
  // Example of the fallback: wanted "averyverylongtool.exe", no exe link and comm
  // "averyverylongto" match through their first 15 bytes.
  if (is(exeName) || is(comm)) return true;
  // Without the executable's name, a full-length command name may be the
  // cut-off front of a longer one.
  return exeName.empty() && comm.size() == kCommLength &&
         (wanted.substr(0, kCommLength) == comm || bare.substr(0, kCommLength) == comm);
}

void RealBatchEffects::print(std::string_view gbkText) {
  const std::string text = gbkToUtf8(gbkText);
  fwrite(text.data(), 1, text.size(), stdout);
  fflush(stdout);
}

void RealBatchEffects::waitForKey() {
  // When stdin is not a terminal, there is no key to wait for, so the method returns at once.
  if (!isatty(STDIN_FILENO)) return;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  // Any key counts, Ctrl-C included, and the terminal is always restored.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  char key;
  while (read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

std::string RealBatchEffects::currentDirectory() {
  return utf8ToGbk(posix::currentDirectory());
}

bool RealBatchEffects::exists(const std::string& path) {
  struct stat st;
  return stat(utf8(path).c_str(), &st) == 0;
}

BatchEffects::DeleteResult RealBatchEffects::deleteFile(const std::string& path) {
  const std::string p = utf8(path);
  struct stat st;
  // lstat, so a symbolic link counts as the file and the link itself is unlinked.
  if (lstat(p.c_str(), &st) != 0) return DeleteResult::Missing;
  if (S_ISDIR(st.st_mode)) return DeleteResult::IsDirectory;
  return unlink(p.c_str()) == 0 ? DeleteResult::Deleted : DeleteResult::Failed;
}

BatchEffects::RenameResult RealBatchEffects::renameFile(const std::string& from, const std::string& to) {
  const std::string a = utf8(from);
  const std::string b = utf8(to);
  struct stat st;
  if (lstat(a.c_str(), &st) != 0) return RenameResult::Missing;
  // Like cmd, never replace an existing file.
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) {
    return RenameResult::Renamed;
  }
  if (errno == EEXIST) return RenameResult::TargetExists;
  // EINVAL or ENOSYS means renameat2 or its flag is unsupported here; any other error is final.
  if (errno != EINVAL && errno != ENOSYS) return RenameResult::Failed;
  // A file system without the no-replace rename.
  if (lstat(b.c_str(), &st) == 0) return RenameResult::TargetExists;
  return rename(a.c_str(), b.c_str()) == 0 ? RenameResult::Renamed : RenameResult::Failed;
}

int RealBatchEffects::killByName(const std::string& imageName) {
  const std::string wanted = utf8(imageName);
  const pid_t self = getpid();
  const uid_t user = geteuid();
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  int killed = 0;
  while (const dirent* entry = readdir(proc)) {
    if (!isNumber(entry->d_name)) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    const std::string dir = std::string("/proc/") + entry->d_name;
    struct stat st;
    // Only the current user's processes, never the interpreter itself.
    if (pid == self || stat(dir.c_str(), &st) != 0 || st.st_uid != user) continue;
    std::string comm = readSmallFile(dir + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    if (!imageNameMatches(wanted, exeBaseName(dir), comm)) continue;
    if (kill(pid, SIGKILL) == 0) ++killed;
  }
  closedir(proc);
  return killed;
}

bool RealBatchEffects::startDetached(const std::vector<std::string>& argv) {
  std::vector<std::string> args;
  for (const auto& a : argv) args.push_back(utf8(a));
  std::string& program = args[0];
  // cmd looks in the current directory before the search path.
  struct stat st;
  // A bare name that exists in the current directory gets a "./" prefix, so it names that file as
  // a path.
  if (program.find('/') == std::string::npos && stat(program.c_str(), &st) == 0) {
    program = "./" + program;
  }
  // A .bat or .cmd program is run by this same executable with the script as its only argument;
  // the other arguments are dropped.
  if (posix::isBatchFileName(program)) {
    args = {posix::ownExecutable(), program};
  }
  posix::SpawnOptions options;
  options.stdinFromNull = true;
  options.newSession = true;
  return posix::spawnProcess(args, options) > 0;
}

int RealBatchEffects::runShell(const std::string& gbkLine) {
  const pid_t pid = posix::spawnProcess({"/bin/sh", "-c", utf8(gbkLine)}, {});
  if (pid < 0) return 127;  // as the shell answers for a command it cannot run
  const int status = waitIgnoringInterrupts(pid);
  if (status < 0) return 127;
  // A child killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace platform::batch
