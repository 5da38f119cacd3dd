// maptime RUNS NAME PROGRAM [ARGS...]: starts PROGRAM RUNS times and, for each
// run, prints the milliseconds from the start until a top-level window named
// NAME is mapped, and the program's peak resident memory (kB) half a second
// later; then the medians. The map is seen as an X event on the root window,
// so the figure carries no polling delay and no helper-process start-up.
// Needs DISPLAY; the display should have no window manager (windows are then
// mapped as children of the root).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool named(Display* display, Window window, const std::string& name) {
  char* title = nullptr;
  if (!XFetchName(display, window, &title) || !title) return false;
  const bool match = name == title;
  XFree(title);
  return match;
}

long peakKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[(v.size() - 1) / 2];
}

// One run: the time to map in ms, or a negative number when the window did
// not appear within 30 s.
double runOnce(Display* display, const std::string& name, char** program, long& kb) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  double ms = -1;
  const int fd = ConnectionNumber(display);
  while (Clock::now() - start < std::chrono::seconds(30) && ms < 0) {
    while (XPending(display) && ms < 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && named(display, event.xmap.window, name))
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    if (ms >= 0) break;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval wait = {0, 10000};
    select(fd + 1, &set, nullptr, nullptr, &wait);
  }
  XSelectInput(display, root, NoEventMask);
  usleep(500000);
  kb = peakKb(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: maptime RUNS NAME PROGRAM [ARGS...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  const std::string name = argv[2];
  Display* display = XOpenDisplay(nullptr);
  if (!display || runs < 1) {
    std::fprintf(stderr, "maptime: %s\n", display ? "RUNS must be at least 1" : "cannot open the display");
    return 2;
  }
  std::vector<double> times, peaks;
  for (int i = 0; i < runs; ++i) {
    long kb = -1;
    const double ms = runOnce(display, name, argv + 3, kb);
    if (ms < 0) {
      std::fprintf(stderr, "maptime: no window named \"%s\" appeared\n", name.c_str());
      return 1;
    }
    std::printf("run %d: %.1f ms, %ld kB\n", i + 1, ms, kb);
    times.push_back(ms);
    peaks.push_back(static_cast<double>(kb));
  }
  std::printf("median: %.1f ms, %.0f kB\n", median(times), median(peaks));
  return 0;
}
