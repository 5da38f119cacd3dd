// Windows console runs: the handle waits on cmd.exe, reports its exit code
// once the run's batch file is gone, and a forgotten run goes on unreported.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/console_run.h"
#include "platform/encoding.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The ends a run reported, from the run's own thread.
struct Ends {
  std::mutex mutex;
  std::vector<ConsoleRunEnd> ends;
  ConsoleRun::EndReport report() {
    return [this](const ConsoleRunEnd& end) {
      std::lock_guard lock(mutex);
      ends.push_back(end);
    };
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return ends.size();
  }
};

// At most 30 s: cmd starts slowly under Wine.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 600 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done();
}

TEST(ConsoleRunWin, TheEndCarriesTheInterpretersExitCodeAndTheFileIsGone) {
  struct Case {
    const char* batch;
    int exitCode;
  };
  for (const Case c : {Case{"@exit /b 3", 3}, Case{"@echo done", 0}}) {
    SCOPED_TRACE(c.batch);
    Ends ends;
    ConsoleRun::Started started = ConsoleRun::start(c.batch, ends.report());
    ASSERT_TRUE(started.run) << gbkToUtf8(started.reason);
    const fs::path file = gbkToWide(started.run->batchFile());
    ASSERT_TRUE(eventually([&] { return ends.count() == 1; })) << "no end reported";
    EXPECT_FALSE(started.run->running());
    EXPECT_EQ(started.run->exitCode(), c.exitCode);
    const ConsoleRunEnd& end = ends.ends[0];
    EXPECT_EQ(end.exitCode, c.exitCode);
    EXPECT_FALSE(end.killed);
    EXPECT_TRUE(end.inConsole) << "the run showed in its console";
    EXPECT_FALSE(end.lastLines);
    EXPECT_FALSE(fs::exists(file)) << "the run's end removes its batch file before it is reported";
  }
}

TEST(ConsoleRunWin, AForgottenRunGoesOnUnreported) {
  Ends ends;
  ConsoleRun::Started started = ConsoleRun::start("@ping -n 2 127.0.0.1 >nul", ends.report());
  ASSERT_TRUE(started.run) << gbkToUtf8(started.reason);
  const fs::path file = gbkToWide(started.run->batchFile());
  started.run.reset();
  EXPECT_TRUE(eventually([&] { return !fs::exists(file); })) << "the run went on to its end";
  EXPECT_EQ(ends.count(), 0u);
}

}  // namespace
}  // namespace platform
