// The message loop on the real system queue: work from other threads, the
// quit message after the last window, nested loops of modal windows.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "ui/ui.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

class Win32Loop : public LayoutsTest {};
// Death tests run in a child process, and gtest runs suites named with the DeathTest suffix before
// the others.
class Win32LoopDeathTest : public LayoutsTest {};

// Set inside the death test's child process, which is where the exit routine compares against it.
DWORD g_uiThread = 0;

void reportExitThread(int32_t) {
  // The exit routine reports on stderr which thread ran it, and EXPECT_EXIT matches that line.
  std::fprintf(stderr, "exit routine on the %s thread\n", GetCurrentThreadId() == g_uiThread ? "ui" : "other");
}

TEST_F(Win32LoopDeathTest, EndProgramFromAnotherThreadEndsThroughTheUserInterfaceThread) {
  // endProgram is called from a detached thread. The process must still exit with code 7 and run
  // the exit routine on the UI thread, which is running the loop.
  EXPECT_EXIT(
      {
        open(kMainWindow);
        g_uiThread = GetCurrentThreadId();
        api.registerExitRoutine(reportExitThread);
        std::thread([] { rt::runtime().endProgram(7); }).detach();
        runtime().runMessageLoop();
      },
      ::testing::ExitedWithCode(7), "exit routine on the ui thread");
}

TEST_F(Win32Loop, PostedWorkRunsOnTheUserInterfaceThreadAndClosingTheLastWindowEndsTheLoop) {
  open(kMainWindow);
  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  std::thread worker([&] {
    EXPECT_FALSE(uiBackend().onUiThread());
    // post queues the work for the UI thread and returns at once; the work then closes the last
    // window.
    uiBackend().post([&] {
      ranOn = GetCurrentThreadId();
      SendMessageW(windowHwnd(kMainWindow), WM_CLOSE, 0, 0);
    });
  });
  runtime().runMessageLoop();  // returns once the quit message arrives
  worker.join();
  // The posted work ran on the thread that runs the loop, and no window is left open.
  EXPECT_EQ(ranOn.load(), uiThread);
  EXPECT_FALSE(runtime().anyWindowOpen());
}

TEST_F(Win32Loop, SentWorkWaitsForTheUserInterfaceThread) {
  open(kMainWindow);
  std::atomic<bool> sent{false};
  DWORD ranOn = 0;
  std::thread worker([&] {
    // send blocks the worker until the UI thread has run the work, so `sent` turns true only once
    // pumpUntil lets the loop run it.
    uiBackend().send([&] { ranOn = GetCurrentThreadId(); });
    sent = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return sent.load(); }, 5000));
  worker.join();
  // ranOn is a plain variable; join orders its write before this read.
  EXPECT_EQ(ranOn, GetCurrentThreadId());
}

TEST_F(Win32Loop, HiddenOwnerIsAnInvisibleToolWindowThatOwnsWindowsWithoutTaskbarButton) {
  HWND owner = toHwnd(runtime().hiddenOwner());
  ASSERT_TRUE(IsWindow(owner));
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_TRUE(GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetWindowTextLengthW(owner), 0);
  // A modal window without a parent belongs to it.
  open(kMainWindow);
  HWND ownerSeen = nullptr;
  uiBackend().post([&] {
    ownerSeen = GetWindow(windowHwnd(kReminderWindow), GW_OWNER);
    SendMessageW(windowHwnd(kReminderWindow), WM_CLOSE, 0, 0);
  });
  // A modal load with no parent runs a nested loop. The work posted before it runs inside that
  // loop, records the owner and closes the window, and loadWindow then returns true.
  EXPECT_TRUE(runtime().loadWindow(kReminderWindow, nullptr, true));
  EXPECT_EQ(ownerSeen, owner);
}

TEST_F(Win32Loop, ModalWindowDisablesTheOthersUntilItCloses) {
  open(kMainWindow);
  HWND main = windowHwnd(kMainWindow);
  bool mainEnabledDuringModal = true;
  bool ownedByMain = false;
  // Posted before the modal load, this work runs inside the load's nested loop while the reminder
  // window is open.
  uiBackend().post([&] {
    mainEnabledDuringModal = IsWindowEnabled(main) != FALSE;
    ownedByMain = GetWindow(windowHwnd(kReminderWindow), GW_OWNER) == main;
    // Clicks reach the modal window's controls from its nested loop.
    SendMessageW(hwnd("noButton"), BM_CLICK, 0, 0);
    SendMessageW(windowHwnd(kReminderWindow), WM_CLOSE, 0, 0);
  });
  auto* parent = runtime().openWindow(kMainWindow);
  EXPECT_TRUE(runtime().loadWindow(kReminderWindow, parent, true));  // returns after the close
  EXPECT_FALSE(mainEnabledDuringModal);
  EXPECT_TRUE(ownedByMain);
  // After the close, the main window is enabled again and the reminder window is gone.
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(runtime().openWindow(kReminderWindow), nullptr);
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "onUpdateNo"), g_log.end());
}

}  // namespace
}  // namespace ui::win32::testing
