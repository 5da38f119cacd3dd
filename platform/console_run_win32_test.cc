// Windows console runs: the handle waits on cmd.exe, reports its exit code
// once the run's batch file is gone, and a forgotten run goes on unreported.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/batch_file.h"
#include "platform/console_run.h"
#include "platform/console_run_test_support.h"
#include "platform/encoding.h"
#include "platform/interpreter_win32.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testing::Ends;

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

// A run shown in no window is stopped whole: cmd and the program it runs
// end, the end carries the exit code 1, and the batch file goes.
TEST(ConsoleRunWin, ARunShownInNoWindowStopsWhole) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / ("mxb-stop-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path started = dir / "started.txt", done = dir / "done.txt";
  Ends ends;
  ConsoleRun::Started run = ConsoleRun::start("@echo x> \"" + wideToGbk(started.wstring()) +
                                                  "\"\r\n@ping -n 60 127.0.0.1 >nul\r\n@echo x> \"" +
                                                  wideToGbk(done.wstring()) + "\"",
                                              ends.report(), false);
  ASSERT_TRUE(run.run) << gbkToUtf8(run.reason);
  const fs::path file = gbkToWide(run.run->batchFile());
  ASSERT_TRUE(eventually([&] { return fs::exists(started); }));
  run.run->stop();
  ASSERT_TRUE(eventually([&] { return ends.count() == 1; })) << "no end reported";
  EXPECT_EQ(ends.ends[0].exitCode, 1);
  EXPECT_FALSE(fs::exists(file));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(done)) << "the run went on after the stop";
  run.run->stop();
  EXPECT_EQ(ends.count(), 1u);
  fs::remove_all(dir);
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

// cmd starts without the registry's AutoRun command and with delayed
// expansion off, whatever the registry says: a '!' of a run's line is the
// character itself. The registry values are set for this test and put back.
TEST(ConsoleRunWin, TheInterpreterTakesNoAutoRunAndNoDelayedExpansionFromTheRegistry) {
  EXPECT_EQ(batchCommandLine("C:\\t\\FF.bat"), "cmd /D /V:OFF /E:ON /cC:\\t\\FF.bat");
  EXPECT_EQ(batchCommandLine("C:\\a b\\FF.bat"), "cmd /D /V:OFF /E:ON /c\"\"C:\\a b\\FF.bat\"\"");

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const fs::path dir = fs::path(temp) / ("mxb-registry-" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(dir);
  const fs::path autoRan = dir / "autoran.txt", echoed = dir / "echoed.txt";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Command Processor", 0, nullptr, 0,
                            KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::wstring autoRun = L"echo ran> \"" + autoRan.wstring() + L"\"";
  const DWORD on = 1;
  RegSetValueExW(key, L"AutoRun", 0, REG_SZ, reinterpret_cast<const BYTE*>(autoRun.c_str()),
                 static_cast<DWORD>((autoRun.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"DelayedExpansion", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);

  Ends ends;
  ConsoleRun::Started started =
      ConsoleRun::start("@set X=expanded\r\n@echo !X!> \"" + wideToGbk(echoed.wstring()) + "\"", ends.report());
  const bool endReported = started.run && eventually([&] { return ends.count() == 1; });
  RegDeleteValueW(key, L"AutoRun");
  RegDeleteValueW(key, L"DelayedExpansion");
  RegCloseKey(key);
  ASSERT_TRUE(started.run) << gbkToUtf8(started.reason);
  ASSERT_TRUE(endReported);
  EXPECT_FALSE(fs::exists(autoRan)) << "the AutoRun command ran";
  std::ifstream in(echoed);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  EXPECT_EQ(line, "!X!");
  in.close();
  fs::remove_all(dir);
}

// The program's folder leads PATH in double quotes: a ';' in its name does
// not cut it into two folders that cmd would search.
TEST(ConsoleRunWin, TheProgramsFolderLeadsPathInQuotes) {
  const std::vector<wchar_t> block = interpreterEnvironment(L"C:\\a;b\\tools");
  std::wstring path;
  for (const wchar_t* at = block.data(); *at; at += wcslen(at) + 1)
    if (_wcsnicmp(at, L"PATH=", 5) == 0) path = at + 5;
  EXPECT_EQ(path.rfind(L"\"C:\\a;b\\tools\"", 0), 0u) << wideToGbk(path);
}

}  // namespace
}  // namespace platform
