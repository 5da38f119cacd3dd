#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/encoding.h"

namespace platform {

ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput,
                     const std::atomic<bool>* stop, std::chrono::milliseconds limit) {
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
  // fork and exec rather than posix_spawn: the child asks to get SIGTERM when
  // the thread that started it ends, so that ffmpeg does not go on writing
  // when this program is killed. A pipe that closes on exec tells an exec
  // that failed (a program not found) from one that worked.
  int failed[2];
  if (pipe2(failed, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    return result;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
        dup2(err[1], STDERR_FILENO) < 0)
      _exit(127);
    execvp(args[0], args.data());
    const int error = errno;
    (void)!write(failed[1], &error, sizeof error);
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  close(failed[1]);
  int execError = 0;
  ssize_t got = -1;
  if (pid > 0)
    while ((got = read(failed[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
    }
  close(failed[0]);
  if (pid < 0 || got > 0) {
    if (pid > 0)
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    close(out[0]);
    close(err[0]);
    return result;
  }
  result.started = true;

  // The pipes are read until the program has ended and they are empty: a
  // process it left behind that still holds a writing end does not keep the
  // run waiting. The end is watched in short turns, as are the stop flag
  // and the limit (a signal handler setting the flag also wakes poll with
  // EINTR).
  for (int fd : {out[0], err[0]}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  char buffer[16384];
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  Clock::time_point terminated;
  bool killed = false, ended = false;
  int status = 0;
  // Reads what a pipe holds now; closes it at its end.
  auto drain = [&](pollfd& p, bool isOutput) {
    for (int piece = 0; p.fd >= 0 && piece < 16; ++piece) {
      const ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        close(p.fd);
        p.fd = -1;
        return;
      }
      if (isOutput)
        onOutput(std::string_view(buffer, static_cast<size_t>(n)));
      else
        result.errors.append(buffer, static_cast<size_t>(n));
    }
  };
  auto end = [&](bool& flag) {
    flag = true;
    terminated = Clock::now();
    ::kill(pid, SIGTERM);
  };
  for (;;) {
    pid_t waited;
    while ((waited = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    ended = waited == pid || waited < 0;
    // Once it has ended, all it wrote is in the pipes.
    drain(fds[0], true);
    drain(fds[1], false);
    if (ended) break;
    if (stop && stop->load() && !result.stopped && !result.timedOut) end(result.stopped);
    if (limit.count() > 0 && !result.stopped && !result.timedOut && Clock::now() - begun > limit) end(result.timedOut);
    if ((result.stopped || result.timedOut) && !killed && Clock::now() - terminated > std::chrono::seconds(3)) {
      killed = true;
      ::kill(pid, SIGKILL);
    }
    if (poll(fds, 2, 20) < 0 && errno != EINTR) break;
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  if (!ended)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace platform
