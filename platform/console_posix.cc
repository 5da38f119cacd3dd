/*
 * Binds the console calls to file descriptors 1 and 2 and to POSIX signals; each handler setter
 * stores a function pointer that a plain signal handler forwards every delivery to.
 */
#include "platform/console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

int descriptor(Stream stream) { return stream == Stream::out ? STDOUT_FILENO : STDERR_FILENO; }

void (*interruptHandler)() = nullptr;

void onSigint(int) {
  if (interruptHandler) interruptHandler();
}

void (*stopHandler)(StopSignal) = nullptr;

// Only SIGINT, SIGTERM and SIGHUP are routed here, so the last branch is SIGINT's.
void onStop(int signal) {
  if (!stopHandler) return;
  stopHandler(signal == SIGTERM ? StopSignal::terminate : signal == SIGHUP ? StopSignal::hangup : StopSignal::interrupt);
}

}  // namespace

std::vector<std::string> consoleArguments(int argc, char** argv) { return {argv, argv + argc}; }

bool isTerminal(Stream stream) { return isatty(descriptor(stream)) == 1; }

int terminalColumns(Stream stream) {
  struct winsize size {};
  // A failing ioctl, as on a pipe or a file, or a zero width falls back to 80 columns.
  if (ioctl(descriptor(stream), TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
  return size.ws_col;
}

void writeConsole(Stream stream, std::string_view utf8) {
  const int fd = descriptor(stream);
  while (!utf8.empty()) {
    const ssize_t n = write(fd, utf8.data(), utf8.size());
    // A write cut short by a signal is retried, and a partial write loops on the rest; any other
    // failure drops the remaining text silently.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    utf8.remove_prefix(static_cast<size_t>(n));
  }
}

void attachParentConsole() {}

void onInterrupt(void (*handler)()) {
  interruptHandler = handler;
  struct sigaction action = {};
  action.sa_handler = onSigint;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void onStopSignal(void (*handler)(StopSignal)) {
  stopHandler = handler;
  struct sigaction action = {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace platform
