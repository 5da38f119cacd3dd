/*
 * Runs planLaunch over a table of command lines and compares each plan's batch flag, batch file
 * and word list with its row. The rows cover the cmd /c forms, bare and quoted .bat or .cmd
 * programs, near misses that stay plain programs, quotes inside words, and a blank line.
 */
#include "platform/posix/command_line.h"

#include <gtest/gtest.h>

namespace platform::posix {
namespace {

struct Case {
  const char* commandLine;
  bool batch;
  const char* batchFile;
  std::vector<std::string> words;
};

TEST(CommandLine, BatchFormsAndPlainProgramsAreTold) {
  const Case cases[] = {
      {"cmd /c/run/user/1000/FF.bat", true, "/run/user/1000/FF.bat", {}},
      {"CMD.EXE  /C  /tmp/my dir/FF.bat ", true, "/tmp/my dir/FF.bat", {}},
      {"cmd /c\"/tmp/a b.bat\"", true, "/tmp/a b.bat", {}},
      {"cmd /cC:\\Windows\\Temp\\FF.bat", true, "C:\\Windows\\Temp\\FF.bat", {}},
      {"update1.bat", true, "update1.bat", {}},
      {"\"/x y/RUN.CMD\" arg", true, "/x y/RUN.CMD", {}},
      {"cmd /c", false, "", {}},
      {"cmd /k x.bat", false, "", {"cmd", "/k", "x.bat"}},
      {"cmdx /c x.bat", false, "", {"cmdx", "/c", "x.bat"}},
      {"ffmpeg -i \"a b.mkv\"  -c copy o\"u t\".mkv", false, "",
       {"ffmpeg", "-i", "a b.mkv", "-c", "copy", "ou t.mkv"}},
      {"  ", false, "", {}},
  };
  for (const auto& c : cases) {
    // Tags every failure below with its row's command line, since all rows share one test.
    SCOPED_TRACE(c.commandLine);
    const LaunchPlan plan = planLaunch(c.commandLine);
    EXPECT_EQ(plan.batch, c.batch);
    EXPECT_EQ(plan.batchFile, c.batchFile);
    EXPECT_EQ(plan.words, c.words);
  }
}

}  // namespace
}  // namespace platform::posix
