// maptime RUNS NAME PROGRAM [ARGS...]: starts PROGRAM RUNS times and, for each
// run, prints the milliseconds from the start until a top-level window named
// NAME is mapped, the processor time its threads had used by then (ms; on a
// busy machine a steadier figure than the wall time), its resident memory
// (kB) at that moment and its peak resident memory half a second later; then
// the medians. The map is seen as an X event on the root window,
// so the figure carries no polling delay and no helper-process start-up.
// Needs DISPLAY; the display should have no window manager (windows are then
// mapped as children of the root).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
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

// A "Vm...:" figure of /proc/PID/status in kB: VmRSS now, VmHWM the peak.
long statusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  return -1;
}

// Processor time of all the threads of PID so far, in ms (the first figure
// of each thread's schedstat, in ns).
double cpuMs(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  double ns = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    double taskNs = 0;
    if (stat >> taskNs) ns += taskNs;
  }
  closedir(dir);
  return ns / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[(v.size() - 1) / 2];
}

// One run: the time to map in ms, or a negative number when the window did
// not appear within 30 s.
double runOnce(Display* display, const std::string& name, char** program, double& cpu, long& mapKb,
               long& peakKb) {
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
      if (event.type == MapNotify && named(display, event.xmap.window, name)) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        mapKb = statusKb(pid, "VmRSS:");
        cpu = cpuMs(pid);
      }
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
  peakKb = statusKb(pid, "VmHWM:");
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
  std::vector<double> times, cpus, atMap, peaks;
  for (int i = 0; i < runs; ++i) {
    long mapKb = -1, peakKb = -1;
    double cpu = -1;
    const double ms = runOnce(display, name, argv + 3, cpu, mapKb, peakKb);
    if (ms < 0) {
      std::fprintf(stderr, "maptime: no window named \"%s\" appeared\n", name.c_str());
      return 1;
    }
    std::printf("run %d: %.1f ms, %.1f ms CPU, %ld kB at map, %ld kB peak\n", i + 1, ms, cpu, mapKb, peakKb);
    times.push_back(ms);
    cpus.push_back(cpu);
    atMap.push_back(static_cast<double>(mapKb));
    peaks.push_back(static_cast<double>(peakKb));
  }
  std::printf("median: %.1f ms, %.1f ms CPU, %.0f kB at map, %.0f kB peak\n", median(times), median(cpus),
              median(atMap), median(peaks));
  return 0;
}
