#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/encoding.h"

extern char** environ;

namespace platform {

ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput,
                     const std::atomic<bool>* stop) {
  ChildResult result;
  if (argv.empty()) return result;
  std::vector<std::string> utf8;
  for (const auto& a : argv) utf8.push_back(gbkToUtf8(a));
  std::vector<char*> args;
  for (auto& a : utf8) args.push_back(a.data());
  args.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  close(err[1]);
  if (rc != 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  result.started = true;

  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[16384];
  // With a stop flag the pipes are watched in short turns, so that the flag
  // is seen soon after it is set (a signal handler setting it also wakes
  // poll with EINTR).
  using Clock = std::chrono::steady_clock;
  Clock::time_point terminated;
  bool killed = false;
  while (open > 0) {
    if (stop && stop->load()) {
      if (!result.stopped) {
        result.stopped = true;
        terminated = Clock::now();
        ::kill(pid, SIGTERM);
      } else if (!killed && Clock::now() - terminated > std::chrono::seconds(3)) {
        killed = true;
        ::kill(pid, SIGKILL);
      }
    }
    if (poll(fds, 2, stop ? 100 : -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      if (i == 0)
        onOutput(std::string_view(buffer, static_cast<size_t>(n)));
      else
        result.errors.append(buffer, static_cast<size_t>(n));
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace platform
