#pragma once
// Test support for the FLTK backend: a runtime over the real window layouts
// with handlers that log, the live widgets of components, user actions
// delivered through FLTK's own event handling, and private X displays for
// the cases that need a window manager or the real pointer.
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_control.h"
#include "ui/fltk/simulated_input.h"
#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"

namespace ui::fltk::testing {

using rt::Ref;

// Runs the loop's work for `milliseconds` (0: once): posted events, X
// events, timers, drawing.
void pumpEvents(int milliseconds = 0);
// Runs the loop's work until `done` holds; false when time ran out first.
bool pumpEventsUntil(const std::function<bool()>& done, int milliseconds = 3000);

// Window and component ids of the layouts used by the suites.
namespace ids {
constexpr rt::Id kMain = 0x52010001, kReminder = 0x52010a35, kDownload = 0x52010a70;
constexpr rt::Id kVideoPath = 0x16010030, kCoverPath = 0x1601002b, kAudio1Path = 0x1601002e,
                 kVideoPick = 0x1601002f, kRunButton = 0x1601001b, kJobCombo = 0x16010032,
                 kCommandEdit = 0x16010033, kTemplateView = 0x1601003e, kHelpText = 0x16010a1b,
                 kMainPage = 0x16010016, kHelpPage = 0x16010a1a, kTracksGroup = 0x16010900,
                 kAudio1LangCombo = 0x16010903, kAudio1TitleEdit = 0x16010905,
                 kVideoVarLabel = 0x1601095e, kUpdateReminderCheck = 0x16010a53,
                 kSettingsToggle = 0x16010921, kHelpButton = 0x16010a1f, kVideoDirEdit = 0x16010026,
                 kHelpClose = 0x16010a24, kVersionEdit = 0x16010a52, kProgressBar = 0x16010a73,
                 kProgressTimer = 0x16010a72, kYesButton = 0x16010a39,
                 kSizeLabel = 0x16010a74;
}  // namespace ids

// A handler that ran: its name (from the application's handler list) and
// what `probe` read when it ran (set per test).
struct HandlerCall {
  std::string name;
  std::string seen;
};

// The runtime over the program's real window templates, initialised on the
// FLTK backend. Handlers do nothing but log.
class LayoutScene {
 public:
  LayoutScene();
  ~LayoutScene();

  rt::Runtime& runtime() { return scope_.get(); }
  rt::Api api;

  // Loads a window and waits until it is mapped and drawn.
  void open(rt::Id window);
  FltkControl* control(Ref r);
  Fl_Widget* widget(Ref r);
  Fl_Window* window(rt::Id id);

  // Runs the loop's work: posted tasks, X events, timers, drawing.
  void pump(int milliseconds = 0);
  // Pumps until `done` holds or the time is up; returns `done()`.
  bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000);

  // What the handlers saw, in order; `probe` runs inside each handler.
  std::vector<HandlerCall> calls;
  std::function<std::string(const std::string& handler)> probe;
  std::vector<std::string> handlerNames() const;

 private:
  rt::ProgramDescription program_;
  rt::RuntimeScope scope_;
};

// The colour on screen at a window point, after drawing.
std::array<uint8_t, 3> pixelAt(Fl_Window& window, int x, int y);
std::array<uint8_t, 3> rgb(uint32_t rrggbb);

// Runs the current test again in a child process on a display of its own
// (Xvfb, optionally with the openbox window manager). In the child, returns
// true: the caller goes on with the test there. In the parent, waits for the
// child, reports its failures, and returns false.
bool onPrivateDisplay(bool windowManager);

// A process started by a test, ended by its id when the test is done.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Exit status, or nullopt when it is still running after `milliseconds`.
  std::optional<int> wait(int milliseconds);
  // Reads one line of its output (empty after `milliseconds`).
  std::string readLine(int milliseconds);
  // Everything it has written and nobody has read yet.
  std::string output();
  int pid() const { return pid_; }

 private:
  void drain();
  int pid_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// Plain literals are GBK in this tree (as every text of the system); u8
// literals give the UTF-8 that FLTK and the file system see.
inline std::string u(std::u8string_view s) { return std::string(s.begin(), s.end()); }
std::string gbk(const std::string& utf8);

}  // namespace ui::fltk::testing
