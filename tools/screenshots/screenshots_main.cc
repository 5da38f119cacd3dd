// Pictures of the program's windows on Linux, for a person to look at and
// for the README: the real program's handlers run on the FLTK backend, a user
// clicks through its states, and each window is taken from the screen with
// its window-manager frame. tools/screenshots.sh runs it under Xvfb with
// openbox.
//
//   muxbrisk_screenshots <output directory>
#include "app/app.h"
#include "app/ids.h"
#include "app/update_source.h"
#include "app/program.h"
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_control.h"
#include "ui/fltk/simulated_input.h"
#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"
#include "tests/support/page_server.h"

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/x.H>

extern char** environ;

namespace {

using namespace ui::fltk;
using rt::Ref;

void pump(int milliseconds) {
  auto& ui = backend();
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    while (ui.hasPendingMessage()) ui.dispatchOne();
    Fl::wait(0.01);
  }
}

Fl_Widget* widgetOf(Ref r) {
  auto* live = rt::runtime().openWindow(r.window);
  auto* c = live ? live->find(r.component) : nullptr;
  auto* control = c ? static_cast<FltkControl*>(c->native()) : nullptr;
  return control ? control->widget() : nullptr;
}

void clickOn(Ref r) {
  if (Fl_Widget* w = widgetOf(r)) click(*w);
  pump(150);
}

// The frame the window manager put around a window: left, right, top, bottom.
std::vector<long> frameExtents(Window xid) {
  Atom extents = XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False);
  Atom type;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  std::vector<long> out{0, 0, 0, 0};
  if (XGetWindowProperty(fl_display, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &rest, &data) ==
          Success &&
      data && count == 4) {
    auto* v = reinterpret_cast<long*>(data);
    out.assign(v, v + 4);
  }
  if (data) XFree(data);
  return out;
}

bool shoot(rt::Id window, const std::string& path) {
  Fl_Widget* w = widgetOf({window, 0});
  Fl_Window* win = w ? w->as_window() : nullptr;
  if (!win || !win->shown()) return false;
  pump(300);
  Window xid = fl_xid(win), child;
  int x = 0, y = 0;
  XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), 0, 0, &x, &y, &child);
  auto f = frameExtents(xid);
  std::string crop = std::to_string(win->w() + f[0] + f[1]) + "x" + std::to_string(win->h() + f[2] + f[3]) + "+" +
                     std::to_string(x - f[0]) + "+" + std::to_string(y - f[2]);
  std::vector<std::string> args{"import", "-window", "root", "-crop", crop, "+repage", path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  std::printf("%s %s\n", path.c_str(), WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "written" : "failed");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  // The program's folder: a scratch one, for data.ini and the download.
  char scratch[] = "/tmp/muxbrisk-screenshots-XXXXXX";
  if (!mkdtemp(scratch)) return 1;
  rt::RuntimeScope scope(app::muxbriskProgram(), ui::nativeBackend(), std::string(scratch) + "/muxbrisk");
  rt::Runtime& runtime = scope.get();
  runtime.initialise();
  rt::Api api;
  using namespace app::main_ids;
  constexpr rt::Id kMain = app::kMainWindow;
  bool ok = runtime.loadWindow(kMain, nullptr, false);
  pump(500);
  ok = ok && shoot(kMain, dir + "/main_window.png");

  // The settings in the place of the tracks; then the placeholder hints on.
  clickOn({kMain, settingsToggleButton});
  ok = ok && shoot(kMain, dir + "/main_window_settings.png");
  clickOn({kMain, varHintCheck});
  clickOn({kMain, settingsToggleButton});
  ok = ok && shoot(kMain, dir + "/main_window_hints.png");
  clickOn({kMain, settingsToggleButton});
  clickOn({kMain, varHintCheck});
  clickOn({kMain, helpButton});
  ok = ok && shoot(kMain, dir + "/main_window_help.png");
  clickOn({kMain, helpCloseButton});

  // The update windows during a real download: a loopback server offers
  // version 1.1 and sends a large file slowly; the reminder shows the note
  // the start-up check fetched, the download window's timer shows the
  // engine's counters.
  app::initGlobals();
  testsupport::PageServer server;
  testsupport::Answer note;
  note.body = "1.1";
  server.answer("/ffmpeg/version.txt", note);
  app::globals().versionNote = note.body;
  testsupport::Answer executable;
  executable.body.assign(8 << 20, 'x');
  executable.ranges = true;
  executable.pieceBytes = 8192;
  executable.pieceDelayMs = 20;
  server.answer(app::updateSource().executablePath, executable);
  app::updateSource().host = server.host();
  ok = ok && runtime.loadWindow(app::kUpdateReminderWindow, nullptr, false);
  ok = ok && shoot(app::kUpdateReminderWindow, dir + "/update_reminder_window.png");
  clickOn({app::kUpdateReminderWindow, app::reminder_ids::yesButton});
  pump(300);
  clickOn({app::kUpdateDownloadWindow, app::download_ids::updateButton});
  pump(1500);
  ok = ok && shoot(app::kUpdateDownloadWindow, dir + "/update_download_window.png");
  app::releaseGlobals(0);
  std::fflush(stdout);
  // The program's own end: exit routines, windows closed.
  runtime.exitSequence();
  std::filesystem::remove_all(scratch);
  return ok ? 0 : 1;
}
