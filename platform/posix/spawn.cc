/*
 * Wraps posix_spawn and waitpid to start child processes and reap them, and locates executables,
 * this program's own image and the working directory. spawnProcess builds the argv array, sets
 * descriptor actions and signal state, then starts the child. waitForExit blocks the caller until
 * the child ends. reapInBackground hands that wait to a detached thread. findExecutable is also
 * used to check a path that the caller builds itself.
 */
#include "platform/posix/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform::posix {

pid_t spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // An empty program name has nothing for posix_spawnp to search for, so it fails here before any
  // spawn state is set up.
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  // posix_spawnp takes a char* const array and does not write through it; the strings stay owned
  // by `argv` for the whole call.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The exec argument list must end with a null pointer.
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);

  if (options.stdinFromNull) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (options.outputTo >= 0) {
    // Both streams share the one descriptor, so output and errors arrive interleaved in the order
    // written.
    posix_spawn_file_actions_adddup2(&actions, options.outputTo, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.outputTo, STDERR_FILENO);
  }
  // The child inherits no handle of ours beyond the three standard ones.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // Signals the caller ignores (SIGPIPE for sockets) or blocks must not
  // reach the child that way.
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // With the full set and POSIX_SPAWN_SETSIGDEF, every signal is reset to its default action in
  // the child.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (options.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);

  pid_t pid = -1;
  // posix_spawnp returns an error number instead of setting errno, so success is judged by rc
  // alone.
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

int waitForExit(pid_t pid) {
  int status = 0;
  // A wait cut short by a signal handler is retried. Any other failure, such as a pid that is not
  // our child, gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

void reapInBackground(pid_t pid) {
  // The thread captures only the pid by value, so it outlives the caller's stack.
  std::thread([pid] { waitForExit(pid); }).detach();
}

namespace {

bool isExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string findExecutable(const std::string& name) {
  if (name.empty()) return {};
  // A name with a '/' is checked as given, relative to the current directory, with no PATH search.
  if (name.find('/') != std::string::npos) return isExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  // A PATH that is set but empty yields one empty entry, which is skipped, so nothing is found.
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The `<=` bound also visits the entry after a trailing ':'. For example, "/a:" gives "/a" and
  // then "".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // An empty PATH entry means the current directory: not searched here.
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + name;
      if (isExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

std::string ownExecutable() {
  std::string buf(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
  // A result that fills the whole buffer may be truncated, so it gives empty, just as a failure
  // does.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string currentDirectory() {
  std::string buf(4096, '\0');
  if (!getcwd(buf.data(), buf.size())) return {};
  // getcwd writes a terminated string, so its length trims the buffer's unused zeros.
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

}  // namespace platform::posix
