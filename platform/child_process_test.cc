#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/files.h"

namespace {

// The child of the stop test: this suite's own program, running a test that
// only waits. Disabled, so that it runs only when asked for by name.
TEST(RunChild, DISABLED_WaitsAsAChild) { std::this_thread::sleep_for(std::chrono::seconds(60)); }

TEST(RunChild, RunsToTheEndAndGivesTheExitCode) {
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.NoSuchTest"},
                                    [&](std::string_view piece) { out += piece; });
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(out.find("0 tests"), std::string::npos) << out;
}

TEST(RunChild, TheStopFlagEndsTheProgram) {
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    stop = true;
  });
  std::string out;
  const auto r = platform::runChild({platform::moduleFileName(), "--gtest_filter=RunChild.DISABLED_WaitsAsAChild",
                                     "--gtest_also_run_disabled_tests"},
                                    [&](std::string_view piece) { out += piece; }, &stop);
  stopper.join();
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(out.find("[       OK ]"), std::string::npos) << "the child waited to its end: " << out;
}

TEST(RunChild, AProgramThatIsNotThereDoesNotStart) {
  const auto r = platform::runChild({"muxbrisk-no-such-program"}, [](std::string_view) {});
  EXPECT_FALSE(r.started);
}

}  // namespace
