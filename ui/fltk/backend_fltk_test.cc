// The FLTK backend's loop, handles, window functions and start-up without a
// display.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_test_support.h"
#include "ui/fltk/x11_window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/x.H>

namespace ui::fltk::testing {
namespace {

using namespace ids;

TEST(FltkLoop, WorkPostedFromAnotherThreadWakesTheLoopAndRunsOnTheUiThread) {
  LayoutScene scene;
  auto& ui = backend();
  std::thread::id ranOn;
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ui.post([&] { ranOn = std::this_thread::get_id(); });
  });
  // Blocks in FLTK's wait until the post arrives.
  ui.waitForMessage();
  worker.join();
  ASSERT_TRUE(ui.hasPendingMessage());
  EXPECT_TRUE(ui.dispatchOne());
  EXPECT_EQ(ranOn, std::this_thread::get_id());

  // send() waits for the task to finish on the user-interface thread.
  std::atomic<bool> sent{false};
  int value = 0;
  std::thread sender([&] {
    ui.send([&] { value = 42; });
    sent = true;
  });
  scene.pumpUntil([&] { return sent.load(); });
  sender.join();
  EXPECT_EQ(value, 42);

  ui.postQuit(0);
  EXPECT_FALSE(ui.dispatchOne());
}

TEST(FltkLoop, PostedWorkRunsWhileADialogHasItsOwnLoop) {
  LayoutScene scene;
  auto& ui = backend();
  bool ran = false;
  ui.post([&] { ran = true; });
  ui.postQuit(0);
  // The message box's loop runs the posted task but leaves the quit.
  Fl::add_timeout(0.2, [](void*) {
    if (Fl_Window* box = Fl::modal()) box->do_callback();
  });
  EXPECT_EQ(ui.messageBox({"等待", "标题", mb::OkCancel, 0}), mb::IdCancel);
  EXPECT_TRUE(ran);
  ASSERT_TRUE(ui.hasPendingMessage());
  EXPECT_FALSE(ui.dispatchOne());
}

TEST(FltkHandles, HandlesAreSmallIntegersThatGoStaleWithTheirWindow) {
  LayoutScene scene;
  scene.open(kReminder);
  NativeHandle window = scene.control({kReminder, 0})->handle();
  NativeHandle button = scene.control({kReminder, kYesButton})->handle();
  EXPECT_GT(window, 0);
  EXPECT_LT(window, 10000);
  EXPECT_NE(window, button);
  EXPECT_EQ(backend().controlByHandle(button), scene.control({kReminder, kYesButton}));
  // Only windows can be kept on top or brought to the front.
  EXPECT_FALSE(backend().setTopMost(button, true));
  EXPECT_TRUE(backend().bringToFront(window));
  scene.runtime().closeWindow(*scene.runtime().openWindow(kReminder));
  EXPECT_EQ(backend().controlByHandle(button), nullptr);
  EXPECT_FALSE(backend().setTopMost(window, true));
  EXPECT_FALSE(backend().bringToFront(window));
}

std::vector<std::string> windowStates(Fl_Window& w) {
  std::vector<std::string> names;
  Atom state = XInternAtom(fl_display, "_NET_WM_STATE", False);
  Atom type;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, fl_xid(&w), state, 0, 32, False, XA_ATOM, &type, &format, &count, &rest,
                         &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(fl_display, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
  }
  if (data) XFree(data);
  return names;
}

bool hasState(Fl_Window& w, const std::string& name) {
  auto states = windowStates(w);
  return std::find(states.begin(), states.end(), name) != states.end();
}

TEST(FltkWindowManager, TopMostWithoutAWindowManagerIsKeptInTheWindowState) {
  LayoutScene scene;
  scene.open(kMain);
  Fl_Window& w = *scene.window(kMain);
  NativeHandle h = scene.control({kMain, 0})->handle();
  ASSERT_TRUE(backend().setTopMost(h, true));
  EXPECT_TRUE(hasState(w, "_NET_WM_STATE_ABOVE"));
  ASSERT_TRUE(backend().setTopMost(h, false));
  EXPECT_FALSE(hasState(w, "_NET_WM_STATE_ABOVE"));
}

TEST(FltkWindowManager, OpenboxKeepsTheWindowAboveAndActivatesIt) {
  if (!onPrivateDisplay(true)) return;
  LayoutScene scene;
  scene.open(kMain);
  Fl_Window& w = *scene.window(kMain);
  // The manager frames the window, but leaves the client area as asked and
  // centred on the screen.
  EXPECT_EQ(w.w(), 808);
  EXPECT_EQ(w.h(), 573);
  EXPECT_NEAR(w.x() + w.w() / 2, Fl::w() / 2, 12);
  EXPECT_NEAR(w.y() + w.h() / 2, Fl::h() / 2, 30);

  NativeHandle h = scene.control({kMain, 0})->handle();
  ASSERT_TRUE(backend().setTopMost(h, true));
  EXPECT_TRUE(scene.pumpUntil([&] { return hasState(w, "_NET_WM_STATE_ABOVE"); }));
  ASSERT_TRUE(backend().setTopMost(h, false));
  EXPECT_TRUE(scene.pumpUntil([&] { return !hasState(w, "_NET_WM_STATE_ABOVE"); }));

  // A second window takes the front; bringToFront gives it back.
  scene.open(kReminder);
  auto active = [&]() -> Window {
    Atom a = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    Atom type;
    int format;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    Window result = 0;
    if (XGetWindowProperty(fl_display, RootWindow(fl_display, fl_screen), a, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &rest, &data) == Success &&
        data && count == 1)
      result = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return result;
  };
  Fl_Window& reminder = *scene.window(kReminder);
  EXPECT_TRUE(scene.pumpUntil([&] { return active() == fl_xid(&reminder); }));
  ASSERT_TRUE(backend().bringToFront(h));
  EXPECT_TRUE(scene.pumpUntil([&] { return active() == fl_xid(&w); }));
}

// Asks for a property of a window that has gone, and says so when the
// program is still there afterwards.
void askAWindowThatHasGone() {
  backend().initialise();
  Window gone = XCreateSimpleWindow(fl_display, RootWindow(fl_display, fl_screen), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(fl_display, gone);
  Atom type;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(fl_display, gone, XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format, &count, &rest,
                     &data);
  XSync(fl_display, False);
  std::fprintf(stderr, "still here\n");
  std::exit(0);
}

// Xlib's own handler ends the program on any X error; the backend's lets a
// request about a window that has gone pass.
TEST(FltkStart, AnErrorAboutAWindowThatHasGoneIsNotFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(askAWindowThatHasGone(), ::testing::ExitedWithCode(0), "still here");
}

// A window manager that has gone leaves the root's check property naming a
// window that is no more: the window functions then act as without one.
TEST(FltkWindowManager, AManagerThatHasGoneCountsAsNone) {
  if (!onPrivateDisplay(false)) return;
  LayoutScene scene;
  scene.open(kMain);
  Fl_Window& w = *scene.window(kMain);
  const Window root = RootWindow(fl_display, fl_screen);
  const Atom check = XInternAtom(fl_display, "_NET_SUPPORTING_WM_CHECK", False);
  Window manager = XCreateSimpleWindow(fl_display, root, 0, 0, 1, 1, 0, 0, 0);
  for (Window on : {root, manager})
    XChangeProperty(fl_display, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&manager),
                    1);
  XSync(fl_display, False);
  EXPECT_TRUE(x11::windowManagerRunning());
  XDestroyWindow(fl_display, manager);
  XSync(fl_display, False);
  EXPECT_FALSE(x11::windowManagerRunning());
  NativeHandle h = scene.control({kMain, 0})->handle();
  ASSERT_TRUE(backend().setTopMost(h, true));
  EXPECT_TRUE(hasState(w, "_NET_WM_STATE_ABOVE")) << "kept in the window's own state, as without a manager";
  EXPECT_TRUE(backend().bringToFront(h));
  XDeleteProperty(fl_display, root, check);
}

TEST(FltkStart, WithoutADisplayTheProgramSaysSoInOneLineAndExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        backend().initialise();
      },
      ::testing::ExitedWithCode(1), "^Muxbrisk needs a graphical session, but DISPLAY is not set\\.\n$");
  EXPECT_EXIT(
      {
        setenv("DISPLAY", ":98765", 1);
        backend().initialise();
      },
      ::testing::ExitedWithCode(1), "^Muxbrisk cannot open the X display \":98765\"; it needs a graphical session\\.\n$");
}

}  // namespace
}  // namespace ui::fltk::testing
