#pragma once
// A small program for the frame's tests: two windows with one component of
// each interesting kind, and handlers that log what they see.
#include <string>
#include <vector>

#include "tests/support/headless_driver.h"
#include "runtime/frame/app_interface.h"
#include "runtime/frame/runtime.h"

namespace rt::testing {

constexpr Id kMain = 0x52010001, kDialog = 0x52010002, kMissing = 0x52010099;
constexpr Id kButton = 0x16010001, kCheck = 0x16010002, kCombo = 0x16010003, kEdit = 0x16010004,
             kGroup = 0x16010005, kLabel = 0x16010006, kTimer = 0x16010007, kBar = 0x16010008,
             kPicToggle = 0x16010009, kLinked = 0x1601000A, kDialogButton = 0x16010101;

// What the handlers saw, in order.
extern std::vector<std::string> g_log;
// The answer the main window's close handlers give (event 12 and event 1).
extern int64_t g_closeAnswer;
// Runs inside the main window's creation handler when set.
extern void (*g_onCreate)();
// Runs inside the button's click handler when set.
extern void (*g_onButton)();

// The block of the two windows.
TemplateBlock testBlock();
std::vector<uint8_t> testBlockBytes();

// A program over `block`; its entry initialises, registers the exit routine
// that logs "exit", loads kMain and runs the loop.
ProgramDescription testProgram(const std::vector<uint8_t>& block);

// Installs a fresh runtime over the test block, initialised, with the driver.
class FrameTest {
 public:
  FrameTest();
  ~FrameTest();
  Runtime& rt() { return scope_.get(); }
  ui::headless::HeadlessDriver& driver() { return driver_; }
  Api api;

 private:
  std::vector<uint8_t> block_;
  ProgramDescription program_;
  RuntimeScope scope_;
  ui::headless::HeadlessDriver driver_;
};

}  // namespace rt::testing
