// What every user-interface backend promises about work that other threads
// hand to the user-interface thread: posted early, it waits for the loop;
// sent, it runs on that thread and never on the caller's; sent after the
// loop has ended, it does not hold the caller for ever. Built once for each
// backend.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/ui.h"
#ifdef MUXBRISK_HANDOFF_HEADLESS
#include "ui/headless/headless_backend.h"
#endif

namespace ui {
namespace {

using namespace std::chrono_literals;

// The backend this build of the suite tests (the headless one, or the
// native one of the platform), made the program's backend.
UiBackend& backendUnderTest() {
#ifdef MUXBRISK_HANDOFF_HEADLESS
  UiBackend& backend = headless::backend();
#else
  UiBackend& backend = nativeBackend();
#endif
  useBackend(backend);
  return backend;
}

// Runs what is queued for the user-interface thread (this one) until `done`.
template <typename Done>
bool pumpUntil(UiBackend& ui, Done done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    while (ui.hasPendingMessage())
      if (!ui.dispatchOne()) break;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

void drain(UiBackend& ui) {
  while (ui.hasPendingMessage())
    if (!ui.dispatchOne()) break;
}

// Hands work over from another thread before the backend has started, then
// starts it and runs the loop; ends the process with 0 when the work waited
// and then ran on this thread.
[[noreturn]] void handOverBeforeTheStart() {
  auto& ui = backendUnderTest();
  const auto self = std::this_thread::get_id();
  std::atomic<bool> posted{false};
  std::atomic<bool> sent{false};
  std::thread::id postedOn, sentOn;
  std::thread worker([&] {
    ui.post([&] {
      postedOn = std::this_thread::get_id();
      posted = true;
    });
    ui.send([&] { sentOn = std::this_thread::get_id(); });
    sent = true;
  });
  std::this_thread::sleep_for(100ms);
  const bool heldBack = !posted && !sent;
  ui.initialise();
  ui.noteLoopStarted();
  const bool ran = pumpUntil(ui, [&] { return sent.load(); });
  worker.join();
  std::exit(heldBack && ran && posted && postedOn == self && sentOn == self ? 0 : 1);
}

// In a process of its own, so that the backend has not been started yet.
TEST(UiHandoffDeathTest, WorkHandedOverBeforeTheBackendStartsWaitsForTheLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(handOverBeforeTheStart(), ::testing::ExitedWithCode(0), "");
}

TEST(UiHandoff, SentWorkRunsOnTheUiThread) {
  auto& ui = backendUnderTest();
  ui.initialise();
  ui.noteLoopStarted();
  std::thread::id ranOn;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ui.send([&] { ranOn = std::this_thread::get_id(); });
    done = true;
  });
  EXPECT_TRUE(pumpUntil(ui, [&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiHandoff, ASendAroundTheEndOfTheLoopReturnsAndItsWorkNeverRuns) {
  auto& ui = backendUnderTest();
  ui.initialise();
  ui.noteLoopStarted();
  // Waiting when the loop ends.
  std::atomic<bool> ran{false}, returned{false};
  std::thread waiting([&] {
    ui.send([&] { ran = true; });
    returned = true;
  });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned.load()) << "nobody has run the loop yet";
  ui.noteLoopEnded();
  waiting.join();
  EXPECT_TRUE(returned.load());
  // After the end.
  std::thread late([&] { ui.send([&] { ran = true; }); });
  late.join();
  drain(ui);
  EXPECT_FALSE(ran.load()) << "abandoned work is dropped, not run later";
}

}  // namespace
}  // namespace ui
