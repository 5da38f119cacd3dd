// The frame: start-up, window creation and closing, the loop, modal loads,
// runtime errors, exit routines, memory and declared functions.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "runtime/frame/frame_fixture.h"

namespace rt::testing {
namespace {

using Log = std::vector<std::string>;

// A process that ends with -1 shows 255 on Linux and -1 on Windows.
bool exitedWithMinusOne(int status) {
  // Each ExitedWithCode call builds a predicate that is applied to the same status, so the test
  // passes with either form of the code.
  return ::testing::ExitedWithCode(255)(status) || ::testing::ExitedWithCode(-1)(status);
}

// Process output is UTF-8; narrow literals here are GBK.
std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Events 0, 3 and 4 of the main window arrive in that order inside loadWindow, and the handler of
// event 0 logs visible=0, so creation starts before the window is shown.
TEST(FrameStart, CreationEventsComeInOrderBeforeTheWindowIsShown) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  EXPECT_EQ(g_log, (Log{"main:0 visible=0", "main:3", "main:4"}));
  EXPECT_TRUE(t.driver().visible({kMain, 0}));
  // Components marked visible are shown; the hidden label stays hidden.
  EXPECT_TRUE(t.driver().visible({kMain, kButton}));
  EXPECT_FALSE(t.driver().visible({kMain, kLabel}));
}

// A second loadWindow of an open window makes no new control. It raises the activation count by
// one and restores a minimised window, and event 3 is logged once over all three loads.
TEST(FrameStart, LoadingAnOpenWindowActivatesOrRestoresIt) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  auto* w = static_cast<ui::headless::HeadlessWindow*>(t.driver().control({kMain, 0}));
  int activations = w->activations;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  EXPECT_EQ(w, t.driver().control({kMain, 0})) << "no second copy";
  EXPECT_EQ(w->activations, activations + 1);
  w->minimise();
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  EXPECT_FALSE(w->isMinimised());
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "main:3"), 1);
}

// Control ids go up by ten in template order, starting at 100 for the button, and an earlier
// component has a smaller zOrder than a later one.
TEST(FrameStart, ComponentsGetControlIdsAndStackInTemplateOrder) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  EXPECT_EQ(t.driver().control({kMain, kButton})->controlId(), 100);
  EXPECT_EQ(t.driver().control({kMain, kCheck})->controlId(), 110);
  EXPECT_EQ(t.driver().control({kMain, kCombo})->controlId(), 120);
  EXPECT_LT(t.driver().control({kMain, kButton})->zOrder, t.driver().control({kMain, kCheck})->zOrder);
  // The label sits on its group box: hiding the group hides it.
  auto* label = t.driver().control({kMain, kLabel});
  EXPECT_EQ(label->parent(), t.driver().control({kMain, kGroup}));
  // The label starts hidden, so it is shown first. Hiding its group box then hides it too, and
  // Visible is read from the live control rather than the stored flag.
  t.api.writeBool({kMain, kLabel}, common::Visible, true);
  EXPECT_TRUE(t.driver().visible({kMain, kLabel}));
  t.api.writeBool({kMain, kGroup}, common::Visible, false);
  EXPECT_FALSE(t.driver().visible({kMain, kLabel}));
  EXPECT_FALSE(t.api.readBool({kMain, kLabel}, common::Visible));
}

// Check box clicks reach the handler at once with the new state, but the combo pick is logged only
// after settle runs the deferred event.
TEST(FrameEvents, HandlersSeeTheStateAfterTheChange) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  EXPECT_TRUE(t.driver().click({kMain, kCheck}));
  EXPECT_TRUE(t.driver().click({kMain, kCheck}));
  EXPECT_TRUE(t.driver().pick({kMain, kCombo}, 2));
  EXPECT_EQ(g_log, (Log{"check=1", "check=0"})) << "the combo event is deferred";
  t.driver().settle();
  EXPECT_TRUE(t.driver().click({kMain, kPicToggle}));
  EXPECT_EQ(g_log, (Log{"check=1", "check=0", "combo=2", "toggle=1"}));
}

// Writing CurrentIndex through the interface logs nothing, even after settle has run the deferred
// events.
TEST(FrameEvents, WritingTheIndexRaisesNoEvent) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  t.api.writeInt({kMain, kCombo}, combo::CurrentIndex, 1);
  t.driver().settle();
  EXPECT_TRUE(g_log.empty());
}

// Clicking the linked component logs exactly what the button's handler logs.
TEST(FrameEvents, LinkedUnitUsesTheHandlersOfItsLink) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  EXPECT_TRUE(t.driver().click({kMain, kLinked}));
  EXPECT_EQ(g_log, (Log{"button"}));
}

// click returns false and logs nothing for a disabled button, and again for the same button once
// it is re-enabled but hidden.
TEST(FrameEvents, DisabledOrHiddenControlsTakeNoClick) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  t.api.writeBool({kMain, kButton}, common::Disabled, true);
  EXPECT_FALSE(t.driver().click({kMain, kButton}));
  t.api.writeBool({kMain, kButton}, common::Disabled, false);
  t.api.writeBool({kMain, kButton}, common::Visible, false);
  EXPECT_FALSE(t.driver().click({kMain, kButton}));
  EXPECT_TRUE(g_log.empty());
}

// The test block's timer ticks three times in 350 ms of driver time. A negative interval reads
// back as 0, and no tick comes in the following second.
TEST(FrameEvents, TimerTicksEachPeriodAndStopsAtZero) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  t.driver().advance(350);
  EXPECT_EQ(g_log, (Log{"tick", "tick", "tick"}));
  t.api.writeInt({kMain, kTimer}, timer::Interval, -5);
  EXPECT_EQ(t.api.readInt({kMain, kTimer}, timer::Interval), 0);
  t.driver().advance(1000);
  EXPECT_EQ(g_log.size(), 3u);
}

// Closing raises event 12 first. With g_closeAnswer 0 the window stays open; with 1, event 12 is
// followed by event 1 and the window closes.
TEST(FrameClose, CloseEventsComeInOrderAndAFalseAnswerKeepsTheWindow) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  g_log.clear();
  g_closeAnswer = 0;
  t.driver().close(kMain);
  EXPECT_EQ(g_log, (Log{"main:12"}));
  EXPECT_TRUE(t.driver().isOpen(kMain));
  g_closeAnswer = 1;
  t.driver().close(kMain);
  EXPECT_EQ(g_log, (Log{"main:12", "main:12", "main:1"}));
  EXPECT_FALSE(t.driver().isOpen(kMain));
  // A closed window keeps its template and can be loaded again.
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  EXPECT_TRUE(t.driver().isOpen(kMain));
}

// Steps queued with then run one by one from inside runMessageLoop. Closing the last window ends
// the loop with quit code 0, and event 1 is the last log entry.
TEST(FrameLoop, ClosingTheLastWindowEndsTheLoop) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  t.driver().then([&] { t.driver().click({kMain, kButton}); });
  t.driver().then([&] { t.driver().close(kMain); });
  t.rt().runMessageLoop();
  EXPECT_EQ(t.driver().backend().quitCode, 0);
  EXPECT_EQ(g_log.back(), "main:1");
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "button"), g_log.end());
}

// runMessageLoop returns at once when no window is open, so the queued step never runs and the log
// stays empty.
TEST(FrameLoop, DoesNothingWithoutAnOpenWindow) {
  FrameTest t;
  t.driver().then([] { g_log.push_back("step"); });
  t.rt().runMessageLoop();
  EXPECT_TRUE(g_log.empty());
}

namespace idle {
std::vector<int> calls;
void routine(intptr_t n) { calls.push_back(static_cast<int>(n)); }
}  // namespace idle

// The dialog's routine was added last, so it runs before the main window's. Once the dialog
// closes, the loop finds no control with its handle and erases the routine, so only argument 1
// keeps coming.
TEST(FrameLoop, IdleRoutinesRunLastFirstAndLeaveWithTheirWindow) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  ASSERT_TRUE(t.rt().loadWindow(kDialog, nullptr, false));
  idle::calls.clear();
  auto mainHandle = t.driver().control({kMain, 0})->handle();
  auto dialogHandle = t.driver().control({kDialog, 0})->handle();
  t.rt().addIdleRoutine(mainHandle, idle::routine, 1);
  t.rt().addIdleRoutine(dialogHandle, idle::routine, 2);
  t.driver().then([&] { t.driver().close(kDialog); });
  t.driver().then([&] { t.driver().close(kMain); });
  t.rt().runMessageLoop();
  ASSERT_GE(idle::calls.size(), 3u);
  EXPECT_EQ(idle::calls[0], 2);
  EXPECT_EQ(idle::calls[1], 1);
  // After the dialog closed only the main window's routine runs.
  EXPECT_EQ(idle::calls.back(), 1);
  EXPECT_EQ(std::count(idle::calls.begin(), idle::calls.end(), 2), 1);
}

TEST(FrameModal, ModalLoadDisablesOtherWindowsAndReturnsAfterClose) {
  FrameTest t;
  // g_onButton is a plain function pointer, so its lambdas cannot capture t; they reach it through
  // the static self instead.
  static FrameTest* self;
  self = &t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  // Inside the button handler the modal loadWindow runs a nested loop. The first queued step sees
  // the main window disabled and clicks the dialog button, the second closes the dialog, and then
  // loadWindow returns true.
  g_onButton = [] {
    LiveWindow* main = self->rt().openWindow(kMain);
    self->driver().then([] {
      g_log.push_back("main enabled=" + std::to_string(self->driver().enabled({kMain, 0})));
      self->driver().click({kDialog, kDialogButton});
    });
    self->driver().then([] { self->driver().close(kDialog); });
    bool loaded = self->rt().loadWindow(kDialog, main, true);
    g_log.push_back("modal returned " + std::to_string(loaded));
  };
  g_log.clear();
  t.driver().click({kMain, kButton});
  EXPECT_EQ(g_log, (Log{"button", "dialog:0", "main enabled=0", "dialog button", "modal returned 1"}));
  EXPECT_TRUE(t.driver().enabled({kMain, 0}));
  EXPECT_FALSE(t.driver().isOpen(kDialog));
}

// A window disabled before the modal load is still disabled after the modal dialog closes.
TEST(FrameModal, AWindowDisabledBeforeStaysDisabled) {
  FrameTest t;
  static FrameTest* self;
  self = &t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  t.driver().control({kMain, 0})->setEnabled(false);
  t.driver().then([] { self->driver().close(kDialog); });
  ASSERT_TRUE(t.rt().loadWindow(kDialog, nullptr, true));
  EXPECT_FALSE(t.driver().enabled({kMain, 0}));
}

TEST(FrameMemory, ConstantPoolBlocksAreNeverFreedOrResizedInPlace) {
  // The pool holds two texts of 12 and 6 characters, each with its terminator, so sizeof pool is
  // 20 and pool + 13 is the start of the second text.
  static const char pool[] = "literal text\0second";
  std::vector<uint8_t> block = testBlockBytes();
  ProgramDescription p = testProgram(block);
  p.constantPool = std::span<const char>(pool, sizeof pool);
  RuntimeScope scope(p, ui::headless::backend());
  const auto& api = applicationInterface();
  // Free takes null and addresses inside the pool without error, and the later reads show the pool
  // unchanged.
  api.Free(nullptr);
  api.Free(const_cast<char*>(pool + 3));
  // Reallocating a pool address gives a new block that starts with a copy of all 20 pool bytes,
  // and the pool keeps its text.
  auto* copy = static_cast<char*>(api.Reallocate(const_cast<char*>(pool), 40));
  ASSERT_NE(copy, pool);
  EXPECT_EQ(std::memcmp(copy, pool, sizeof pool), 0);
  EXPECT_STREQ(pool, "literal text");
  // Near the end of the pool only the bytes up to its end are copied.
  auto* tail = static_cast<char*>(api.Reallocate(const_cast<char*>(pool + 13), 100));
  EXPECT_STREQ(tail, "second");
  api.Free(copy);
  api.Free(tail);
  // Reallocate with null acts as a new allocation, and growing that block to 4000 bytes keeps its
  // first four bytes.
  auto* grown = static_cast<char*>(api.Reallocate(nullptr, 4));
  std::memcpy(grown, "abc", 4);
  grown = static_cast<char*>(api.Reallocate(grown, 4000));
  EXPECT_STREQ(grown, "abc");
  api.Free(grown);
}

// Declared function 1, then declared function 0 with second argument -1, leave the window's handle
// last in broughtToFront and set its topMost flag. Calling 0 again with -2 clears the flag.
TEST(FrameDeclared, WindowFunctionsResolveOnFirstCall) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  intptr_t handle = t.driver().control({kMain, 0})->handle();
  t.api.declared(1, {handle});
  t.api.declared(0, {handle, -1, 0, 0, 0, 0, 3});
  EXPECT_EQ(t.driver().backend().broughtToFront.back(), handle);
  EXPECT_TRUE(t.driver().backend().topMost[handle]);
  t.api.declared(0, {handle, -2, 0, 0, 0, 0, 3});
  EXPECT_FALSE(t.driver().backend().topMost[handle]);
}

// Ways for a program to end, each in a process of its own: the exit routine
// runs exactly once and the process ends with the right code.

void runWholeProgram(void (*script)(ui::headless::HeadlessDriver&)) {
  // These are static so that the description's spans into block stay valid while runApplication
  // uses them, since runApplication never returns.
  static std::vector<uint8_t> block = testBlockBytes();
  static ProgramDescription p = testProgram(block);
  // The driver is created before the script runs, so the script can queue steps on it before the
  // program starts.
  ui::headless::HeadlessDriver driver;
  script(driver);
  runApplication(p, ui::headless::backend());
}

// The anchored pattern accepts one line of output and nothing else, so the exit routine prints
// exactly once.
TEST(FrameEndDeathTest, ClosingTheLastWindowEndsWithZero) {
  EXPECT_EXIT(runWholeProgram([](auto& d) { d.then([&d] { d.close(kMain); }); }),
              ::testing::ExitedWithCode(0), "^\\[exit routine\\]\n$");
}

TEST(FrameEndDeathTest, EndProgramEndsWithItsCode) {
  EXPECT_EXIT(runWholeProgram([](auto&) {
                g_onCreate = [] { Api().endProgram(7); };
              }),
              ::testing::ExitedWithCode(7), "^\\[exit routine\\]\n$");
}

// The request comes from a detached thread while the loop waits. The process still ends with 9,
// and the exit routine prints once.
TEST(FrameEndDeathTest, EndProgramFromAnotherThreadEndsOnTheUiThread) {
  EXPECT_EXIT(runWholeProgram([](auto& d) {
                // The loop waits for the other thread's request.
                d.backend().idleWaitMs = 10000;
                d.then([] {
                  std::thread([] { Api().endProgram(9); }).detach();
                });
              }),
              ::testing::ExitedWithCode(9), "^\\[exit routine\\]\n$");
}

// The report gives the error code and its message, then the window and component ids in decimal
// (1375797249 is kMain 0x52010001, 369164289 is kButton 0x16010001), then two quoted texts. The
// quadruple backslashes match the literal backslash-r backslash-n the message box prints.
TEST(FrameEndDeathTest, RuntimeErrorShowsItsReportAndEndsWithMinusOne) {
  EXPECT_EXIT(runWholeProgram([](auto&) {
                g_onCreate = [] { Api().runtimeError(4, kMain, kButton); };
              }),
              exitedWithMinusOne,
              u8s(u8"\\[message box\\] 错误: 运行时出错!\\\\r\\\\n\\\\r\\\\n错误代码：4\\\\r\\\\n\\\\r\\\\n"
                  u8"错误信息：数组成员引用下标必须大于等于1\\\\r\\\\n\\\\r\\\\n1375797249, 369164289\\\\r\\\\n"
                  u8"\"main window\"\\\\r\\\\n\"tag1\"\\\\r\\\\n\n\\[exit routine\\]"));
}

// With error 0 the code and message lines are left out. 1375797401 is kMissing (0x52010099),
// followed by component 5 and one more line of text.
TEST(FrameEndDeathTest, ErrorZeroHasNeitherCodeNorMessageLine) {
  EXPECT_EXIT(runWholeProgram([](auto&) {
                g_onCreate = [] { Api().runtimeError(0, kMissing, 5); };
              }),
              exitedWithMinusOne,
              u8s(u8"错误: 运行时出错!\\\\r\\\\n\\\\r\\\\n1375797401, 5\\\\r\\\\n未找到所指定的窗口\\\\r\\\\n\n"
                  u8"\\[exit routine\\]"));
}

// Only kMain is open when its creation handler reads the dialog button's caption. That takes
// readProperty's own-property path with no live component, which reports this message.
TEST(FrameEndDeathTest, ReadingAnOwnPropertyOfAClosedWindowIsFatal) {
  EXPECT_EXIT(runWholeProgram([](auto&) {
                g_onCreate = [] { Api().readText({kDialog, kDialogButton}, button::Caption); };
              }),
              exitedWithMinusOne, u8s(u8"读取组件属性时发现指定窗口尚未载入"));
}

// Entry 2 names its library in the report and entry 3 does not, so only the first message carries
// a library name.
TEST(FrameEndDeathTest, UnknownDeclaredExportNamesLibraryAndExport) {
  EXPECT_EXIT(runWholeProgram([](auto&) { g_onCreate = [] { Api().declared(2, {0}); }; }),
              exitedWithMinusOne, u8s(u8"无法找到指定DLL库文件“user32”中的输出命令“NoSuchExport”"));
  EXPECT_EXIT(runWholeProgram([](auto&) { g_onCreate = [] { Api().declared(3, {0}); }; }),
              exitedWithMinusOne, u8s(u8"无法找到指定DLL库文件中的输出命令“NoSuchExport”"));
}

// Three bytes are not a readable template block, so runApplication ends the process with -1 and
// this message.
TEST(FrameEndDeathTest, UnreadableTemplatesAreFatal) {
  auto run = [] {
    static std::vector<uint8_t> block = {1, 2, 3};
    static ProgramDescription p = testProgram(block);
    ui::headless::HeadlessDriver driver;
    runApplication(p, ui::headless::backend());
  };
  EXPECT_EXIT(run(), exitedWithMinusOne, u8s(u8"载入窗口模板数据段出错!"));
}

// A negative byte count makes Allocate fail, and the message quotes the count as given, -5.
TEST(FrameEndDeathTest, AllocationFailureNamesTheByteCount) {
  EXPECT_EXIT(runWholeProgram([](auto&) {
                g_onCreate = [] { applicationInterface().Allocate(-5); };
              }),
              exitedWithMinusOne, u8s(u8"分配 -5 字节内存失败!"));
}

}  // namespace
}  // namespace rt::testing
