/*
 * Lets tests drive the FLTK backend over the program's real window templates: every code entry is
 * a logging stub that appends to the live scene's `calls`, and the FLTK loop is pumped together
 * with the backend's posted messages. `g_scene` is the state shared between `LayoutScene` and the
 * stubs; it is set in the constructor before initialisation and cleared in the destructor.
 * `ChildProcess` spawns programs with stdout and stderr on one pipe. `onPrivateDisplay` builds on
 * it to rerun the current test under its own Xvfb, optionally with openbox.
 */
#include "ui/fltk/fltk_test_support.h"

#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "app/layouts/template_data.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

extern char** environ;

namespace ui::fltk::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The scene the logging stubs append to. While it is null they record nothing but still return 1.
LayoutScene* g_scene = nullptr;

const std::vector<std::string>& handlerList() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::ifstream in(MUXBRISK_HANDLERS_FILE);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }();
  return names;
}

// Code entry I. With a 40-line list, `logging<50>` records "handler50". `seen` holds whatever
// `probe` returns at the moment of the call, or empty when no probe is set.
template <size_t I>
int64_t logging(const rt::HandlerArgs&) {
  if (g_scene) {
    const auto& names = handlerList();
    std::string name = I < names.size() ? names[I] : "handler" + std::to_string(I);
    std::string seen = g_scene->probe ? g_scene->probe(name) : std::string();
    g_scene->calls.push_back({name, seen});
  }
  return 1;
}

template <size_t... I>
constexpr std::array<rt::HandlerRoutine, sizeof...(I)> codeTable(std::index_sequence<I...>) {
  return {&logging<I>...};
}
// 64 entries, `logging<0>` to `logging<63>`, built at compile time from the index sequence.
constexpr auto kCode = codeTable(std::make_index_sequence<64>{});

// `shown()` only means FLTK created the X window; the window counts as visible once X reports it
// viewable.
bool mapped(Fl_Window& w) {
  if (!w.shown()) return false;
  XWindowAttributes a;
  return XGetWindowAttributes(fl_display, fl_xid(&w), &a) && a.map_state == IsViewable;
}

}  // namespace

LayoutScene::LayoutScene()
    : program_([] {
        rt::ProgramDescription p;
        p.codeBase = kCode;
        p.templateBlock = windowTemplateBlock();
        return p;
      }()),
      scope_(program_, ui::nativeBackend()) {
  // Set before `initialise`, so handlers run during initialisation are already logged.
  g_scene = this;
  scope_.get().initialise();
}

LayoutScene::~LayoutScene() {
  for (auto& w : scope_.get().windows())
    if (w.live && !w.live->destroyed) scope_.get().destroyWindow(w);
  // Cleared before the final `Fl::check`, so handlers run while pending work is flushed no longer
  // write into a scene being destroyed.
  g_scene = nullptr;
  Fl::check();
}

std::vector<std::string> LayoutScene::handlerNames() const {
  std::vector<std::string> out;
  for (const auto& c : calls) out.push_back(c.name);
  return out;
}

void LayoutScene::open(rt::Id id) {
  // The ASSERT macros return from this function on failure, so later steps are skipped.
  ASSERT_TRUE(runtime().loadWindow(id, nullptr, false));
  Fl_Window* w = window(id);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return mapped(*w) && !w->damage(); }, 10000))
      << "window not drawn: shown " << w->shown() << ", mapped " << mapped(*w) << ", damage " << int(w->damage());
  // An extra 30 ms lets follow-up events settle. Clearing `calls` afterwards leaves only what the
  // test itself causes.
  pump(30);
  calls.clear();
}

// Null when the window is not open or the component is not found. Component 0 is the window
// itself, which is how `window()` finds it.
FltkControl* LayoutScene::control(Ref r) {
  auto* live = runtime().openWindow(r.window);
  if (!live) return nullptr;
  auto* c = live->find(r.component);
  return c ? static_cast<FltkControl*>(c->native()) : nullptr;
}

Fl_Widget* LayoutScene::widget(Ref r) {
  FltkControl* c = control(r);
  return c ? c->widget() : nullptr;
}

Fl_Window* LayoutScene::window(rt::Id id) {
  Fl_Widget* w = widget({id, 0});
  return w ? w->as_window() : nullptr;
}

// Posted backend messages are dispatched before every pass and once more after the deadline. With
// 0 ms exactly one pass runs, using `Fl::check` without waiting. Otherwise each pass waits up to 5
// ms.
void pumpEvents(int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  auto& ui = backend();
  do {
    while (ui.hasPendingMessage()) ui.dispatchOne();
    if (milliseconds > 0)
      Fl::wait(0.005);
    else
      Fl::check();
  } while (Clock::now() < deadline);
  while (ui.hasPendingMessage()) ui.dispatchOne();
}

bool pumpEventsUntil(const std::function<bool()>& done, int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    // `done` is tested before the deadline, so a condition that holds at the deadline still yields
    // true.
    if (Clock::now() > deadline) return false;
    pumpEvents(5);
  }
  return true;
}

void LayoutScene::pump(int milliseconds) { pumpEvents(milliseconds); }

bool LayoutScene::pumpUntil(const std::function<bool()>& done, int milliseconds) {
  return pumpEventsUntil(done, milliseconds);
}

std::array<uint8_t, 3> pixelAt(Fl_Window& window, int x, int y) {
  // Pending damage is drawn first, so the read sees the current picture of that window.
  Fl::flush();
  window.make_current();
  uchar p[3] = {};
  fl_read_image(p, x, y, 1, 1);
  return {p[0], p[1], p[2]};
}

std::array<uint8_t, 3> rgb(uint32_t c) {
  // 0xRRGGBB to bytes: 0x0078D7 gives {0x00, 0x78, 0xD7}.
  return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

std::string gbk(const std::string& text) { return platform::utf8ToGbk(text); }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& x : extraEnv)
      if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int pipefd[2];
  // If the pipe fails, both `pid_` and `out_` stay -1. If only the spawn fails, `pid_` stays -1
  // while `out_` still holds the read end.
  if (pipe2(pipefd, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so reads see end of file once the child and its inheritors
  // exit.
  close(pipefd[1]);
  out_ = pipefd[0];
}

ChildProcess::~ChildProcess() {
  // Runs only if the child is still running: SIGTERM first, up to 2 s of grace, then SIGKILL and a
  // blocking reap.
  if (pid_ > 0 && !wait(0)) {
    kill(pid_, SIGTERM);
    if (!wait(2000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_ >= 0) close(out_);
}

void ChildProcess::drain() {
  // Keeps reading, so a child that writes a lot never blocks on the pipe.
  pollfd p{out_, POLLIN, 0};
  // A zero timeout makes the loop read only what is already available, so it never blocks.
  while (out_ >= 0 && poll(&p, 1, 0) > 0) {
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) break;
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

std::optional<int> ChildProcess::wait(int milliseconds) {
  drain();
  // Returns -1 when there is no process: it never started or was already reaped.
  if (pid_ <= 0) return -1;
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      drain();
      // A signal death maps to 128 plus the signal, so SIGTERM (15) gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The pipe is drained between polls, so a child never stalls on a full pipe while being waited
    // for.
    drain();
  }
}

std::string ChildProcess::output() {
  // Reaps the child if it has finished and collects its remaining output. The buffer is handed
  // over and left empty.
  wait(0);
  std::string all = std::move(buffered_);
  buffered_.clear();
  return all;
}

std::string ChildProcess::readLine(int milliseconds) {
  auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    auto cut = buffered_.find('\n');
    if (cut != std::string::npos) {
      std::string line = buffered_.substr(0, cut);
      buffered_.erase(0, cut + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Timeout, end of file and read errors all return empty, which cannot be told apart from an
    // empty line.
    if (left <= 0 || out_ < 0) return {};
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return {};
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return {};
    buffered_.append(buf, static_cast<size_t>(n));
  }
}

namespace {

// Waits until a window manager manages windows on `display`. openbox
// announces itself before it handles map requests, and drops the ones that
// come in between: a probe window is mapped until it really shows.
bool waitForWindowManager(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  auto announced = [&] {
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    bool yes = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                  &rest, &data) == Success &&
               data && count == 1;
    if (data) XFree(data);
    return yes;
  };
  bool ready = false;
  // The wait for the announcement lasts up to 500 × 10 ms, that is 5 s.
  for (int i = 0; i < 500 && !announced(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (announced()) {
    Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    // Up to 50 map requests, each followed by 20 checks 10 ms apart.
    for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
      XMapWindow(d, probe);
      XSync(d, False);
      for (int i = 0; i < 20 && !ready; ++i) {
        XWindowAttributes a;
        ready = XGetWindowAttributes(d, probe, &a) && a.map_state == IsViewable;
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    XDestroyWindow(d, probe);
    XSync(d, False);
  }
  XCloseDisplay(d);
  return ready;
}

}  // namespace

bool onPrivateDisplay(bool windowManager) {
  // In the rerun child this variable is set, so the caller goes on with the test body.
  if (std::getenv("MUXBRISK_FLTK_PRIVATE_DISPLAY")) return true;
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return false;
  }
  // -noreset: the server stays up between clients instead of resetting.
  ChildProcess xvfb({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset"});
  // Xvfb writes its display number to the inherited write end; the parent's copy is closed so the
  // read sees end of file if Xvfb dies.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Collects digits up to the newline, with each read waiting at most 10 s.
  for (char ch = 0; ch != '\n' && poll(&p, 1, 10000) > 0 && read(fds[0], &ch, 1) == 1;)
    if (ch >= '0' && ch <= '9') number += ch;
  close(fds[0]);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return false;
  }
  std::string display = ":" + number;

  // A fresh home and XDG directories keep openbox off the user's own configuration; `mkdtemp`
  // fills in the X's.
  char home[] = "/tmp/muxbrisk-wm-XXXXXX";
  std::optional<ChildProcess> wm;
  if (windowManager) {
    if (!mkdtemp(home)) {
      ADD_FAILURE() << "no temporary directory";
      return false;
    }
    wm.emplace(std::vector<std::string>{"openbox", "--sm-disable"},
               std::vector<std::string>{"DISPLAY=" + display, std::string("HOME=") + home,
                                        std::string("XDG_CONFIG_HOME=") + home, std::string("XDG_CACHE_HOME=") + home});
    if (!waitForWindowManager(display)) {
      ADD_FAILURE() << "openbox did not start on " << display;
      return false;
    }
  }

  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
  // The gtest filter makes the child run only the current test, against the new display.
  ChildProcess self({"/proc/self/exe", filter},
                    {"DISPLAY=" + display, "MUXBRISK_FLTK_PRIVATE_DISPLAY=1"});
  // Waits up to 120 s. A timeout yields nullopt, which fails the expectation and is reported with
  // the child's output.
  auto status = self.wait(120000);
  std::string output = self.output();
  EXPECT_EQ(status, std::optional<int>(0)) << "on " << display << (windowManager ? " with openbox" : "") << ":\n"
                                           << output;
  // openbox is stopped before its home directory is removed. Xvfb is stopped when `xvfb` leaves
  // scope.
  wm.reset();
  if (windowManager) std::filesystem::remove_all(home);
  // False tells the parent's caller to skip the test body, which already ran in the child.
  return false;
}

}  // namespace ui::fltk::testing
