/*
 * Tests the batch interpreter's pure core through parseLine, toPosixSeparators and runBatch,
 * without touching the real system. RecordingBatchEffects stands in for BatchEffects. It logs each
 * side effect as a short line, keeps the file system as two sets of paths and gathers all printed
 * text in one string, so a test can compare the log and the output with exact expected values.
 * Parse tests check kind, args, text and quiet for a table of lines under one fixed Expansion. Run
 * tests feed whole scripts to runBatch and check the order of effects, the console text, the exit
 * code and the key waits.
 */
#include "platform/posix/batch_interpreter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace platform::batch {
namespace {

// Records every effect; the file system is a set of paths.
class RecordingBatchEffects : public BatchEffects {
 public:
  // Every print is appended in order; run tests compare it byte for byte with the expected console
  // text, including echo prompts and failure messages.
  std::string output;
  // One entry per deleteFile, renameFile, killByName, startDetached and runShell call, in call
  // order; exists, print and waitForKey leave no entry.
  std::vector<std::string> log;
  // exists() is true for a path in either set, but only paths in files can be deleted or renamed.
  std::set<std::string> files;
  std::set<std::string> directories;
  // Returned by currentDirectory(); the run tests expect it in the echo-on prompt ("/work>") and
  // in the expansion of %cd%, so "Del %cd%\\x" logs "del /work/x".
  std::string cwd = "/work";
  // Counts waitForKey calls, so a test sees whether Pause ran without ever blocking.
  int keysWaited = 0;

  void print(std::string_view text) override { output += text; }
  void waitForKey() override { ++keysWaited; }
  std::string currentDirectory() override { return cwd; }
  bool exists(const std::string& p) override { return files.count(p) || directories.count(p); }
  // Logs before checking, so a failed delete still appears in the log; a directory is refused
  // before the file set is consulted, and a path in neither set is Missing.
  DeleteResult deleteFile(const std::string& p) override {
    log.push_back("del " + p);
    if (directories.count(p)) return DeleteResult::IsDirectory;
    return files.erase(p) ? DeleteResult::Deleted : DeleteResult::Missing;
  }
  // A missing source is checked before an existing target, so when both hold the result is
  // Missing; success moves the path from the old name to the new one in the set.
  RenameResult renameFile(const std::string& from, const std::string& to) override {
    log.push_back("ren " + from + " " + to);
    if (!files.count(from)) return RenameResult::Missing;
    if (files.count(to)) return RenameResult::TargetExists;
    files.erase(from);
    files.insert(to);
    return RenameResult::Renamed;
  }
  int killByName(const std::string& name) override {
    log.push_back("kill " + name);
    // Only the name "running" counts as one process ended; any other name ends none, which the
    // interpreter reports with the not-found message checked in
    // ConditionsExitCodesAndFailureMessages.
    return name == "running" ? 1 : 0;
  }
  // Brackets each argv word, e.g. {"bin/prog", "-x"} logs "start [bin/prog] [-x]", so words
  // holding blanks stay visible as one word; it always reports success.
  bool startDetached(const std::vector<std::string>& argv) override {
    std::string line = "start";
    for (const auto& a : argv) line += " [" + a + "]";
    log.push_back(line);
    return true;
  }
  int runShell(const std::string& line) override {
    log.push_back("sh " + line);
    // rfind at position 0 is a prefix test: a line starting with "fail" exits 1 and any other
    // exits 0, which is how the tests produce a nonzero error level.
    return line.rfind("fail", 0) == 0 ? 1 : 0;
  }
};

// One row of the parse table; negate, ignoreCase and exitCode are not in it and are checked on
// separate lines.
struct ParseCase {
  const char* line;
  CommandKind kind;
  std::vector<std::string> args;
  const char* text;
  bool quiet;
};

TEST(BatchParse, LinesTheSystemWritesAndTheirVariants) {
  // %0 becomes "upd.bat", %cd% is a directory with a blank that must stay one word, and
  // %errorlevel% expands to "3" in the neq row.
  const Expansion ex{"upd.bat", "/home/u/my dir", 3};
  const ParseCase cases[] = {
      {"@echo off", CommandKind::EchoOff, {}, "", true},
      {"ECHO ON", CommandKind::EchoOn, {}, "", false},
      {"echo", CommandKind::EchoState, {}, "", false},
      {"echo.", CommandKind::EchoText, {}, "", false},
      {"echo  two  blanks %cd%", CommandKind::EchoText, {}, " two  blanks /home/u/my dir", false},
      {"echo off now", CommandKind::EchoText, {}, "off now", false},
      // Redirected or piped echo lines are the shell's.
      {"echo ran> /tmp/x", CommandKind::Shell, {}, "echo ran> /tmp/x", false},
      {"echo a | wc -c", CommandKind::Shell, {}, "echo a | wc -c", false},
      {"echo \xB1\x7C", CommandKind::EchoText, {}, "\xB1\x7C", false},  // "|" only as a trail byte
      {"Pause", CommandKind::Pause, {}, "", false},
      {"Taskkill /f /im muxbrisk", CommandKind::Taskkill, {"muxbrisk"}, "", false},
      {"taskkill /IM a.exe /im b", CommandKind::Taskkill, {"a.exe", "b"}, "", false},
      {"Taskkill /f", CommandKind::Invalid, {}, "命令语法不正确。", false},
      // %cd% may hold blanks: it is expanded after the words are split.
      {"Del %cd%\\muxbrisk", CommandKind::Del, {"/home/u/my dir/muxbrisk"}, "", false},
      {"del /q \"a b.txt\" c", CommandKind::Del, {"a b.txt", "c"}, "", false},
      {"Del %0", CommandKind::Del, {"upd.bat"}, "", false},
      {"Del", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"ren update.exe.tmp muxbrisk", CommandKind::Ren, {"update.exe.tmp", "muxbrisk"}, "", false},
      {"ren sub\\a.txt b.txt", CommandKind::Ren, {"sub/a.txt", "sub/b.txt"}, "", false},
      {"ren a.txt sub\\b.txt", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"ren a.txt", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"if EXIST muxbrisk start muxbrisk", CommandKind::IfExist, {"muxbrisk"}, "start muxbrisk", false},
      {"if not exist \"a b\" echo x", CommandKind::IfExist, {"a b"}, "echo x", false},
      {"if %1==x echo x", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"if %errorlevel% neq 0 Pause", CommandKind::IfEqual, {"3", "0"}, "Pause", false},
      {"if a==b echo x", CommandKind::IfEqual, {"a", "b"}, "echo x", false},
      {"if \"a b\" EQU \"a b\" echo x", CommandKind::IfEqual, {"a b", "a b"}, "echo x", false},
      {"if a lss b echo x", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"if a neq b", CommandKind::Invalid, {}, "命令语法不正确。", false},
      {"start muxbrisk", CommandKind::Start, {"muxbrisk"}, "", false},
      {"start \"title\" /min bin\\prog -x %cd%", CommandKind::Start,
       {"bin/prog", "-x", "/home/u/my dir"}, "", false},
      {"Exit", CommandKind::Exit, {}, "", false},
      {"  @  rem comment", CommandKind::Nothing, {}, "", true},
      {":: credits", CommandKind::Nothing, {}, "", true},
      {":label", CommandKind::Nothing, {}, "", true},
      {"   ", CommandKind::Nothing, {}, "", true},
      // Everything else is the shell's, untouched: no expansion, no '\' change.
      {"ffmpeg -i \"%cd%\\a.mkv\" -c copy out%03d.mkv", CommandKind::Shell, {},
       "ffmpeg -i \"%cd%\\a.mkv\" -c copy out%03d.mkv", false},
      {"@pauseX", CommandKind::Shell, {}, "pauseX", true},
      {"delete me", CommandKind::Shell, {}, "delete me", false},
  };
  for (const auto& c : cases) {
    // All rows share the same four checks, so the trace names the line whose check failed.
    SCOPED_TRACE(c.line);
    const Command got = parseLine(c.line, ex);
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.args, c.args);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.quiet, c.quiet);
  }
  EXPECT_TRUE(parseLine("if not exist x echo y", ex).negate);
  EXPECT_EQ(parseLine("exit /b 3", ex).exitCode, 3);
}

TEST(BatchParse, BackslashAsSecondByteOfAChineseCharacterIsNotASeparator) {
  // 誠 is 0xD5 0x5C in GBK; 表 is 0xB1 0xED.
  const std::string name = "\xD5\x5C\\\xB1\xED.txt";
  EXPECT_EQ(toPosixSeparators(name), "\xD5\x5C/\xB1\xED.txt");
  // The expansion's directory "/d" is joined to the name, and only the lone '\' turns into '/'.
  const Command c = parseLine("Del %cd%\\" + name, {"x.bat", "/d"});
  ASSERT_EQ(c.kind, CommandKind::Del);
  EXPECT_EQ(c.args, std::vector<std::string>{"/d/\xD5\x5C/\xB1\xED.txt"});
}

TEST(BatchRun, SelfReplacementScriptRunsInOrderAndStopsAfterDeletingItself) {
  RecordingBatchEffects fx;
  fx.files = {"upd.bat", "/work/muxbrisk", "update.exe.tmp"};
  const std::string script =
      "@echo off\r\nTaskkill /f /im running\r\nDel %cd%\\muxbrisk\r\nren update.exe.tmp muxbrisk\r\n"
      "if EXIST muxbrisk start muxbrisk\r\nDel %0\r\necho not reached\r\nExit";
  // Exit code 0 because no line went to the shell; the expected log shows the start ran because
  // the renamed file existed by then, and the echo after "Del %0" never ran.
  EXPECT_EQ(runBatch(script, "upd.bat", fx), 0);
  const std::vector<std::string> expected = {
      "kill running", "del /work/muxbrisk", "ren update.exe.tmp muxbrisk", "start [muxbrisk]",
      "del upd.bat"};
  EXPECT_EQ(fx.log, expected);
  EXPECT_EQ(fx.output, "");
  // The script deleted itself through the recording double, which is what stopped the run.
  EXPECT_FALSE(fx.exists("upd.bat"));
}

TEST(BatchRun, EchoOnShowsEachCommandWithThePromptUntilTurnedOff) {
  RecordingBatchEffects fx;
  fx.files = {"ff.bat"};
  // Echo starts on: each line without '@' is printed after a blank line and the "/work>" prompt
  // before it runs, "@echo" reports the state without being echoed, and lines after "echo off" are
  // no longer echoed.
  runBatch("ffmpeg -i a\necho hi\n@echo\necho off\necho\nPause", "ff.bat", fx);
  EXPECT_EQ(fx.output,
            "\n/work>ffmpeg -i a\n"
            "\n/work>echo hi\nhi\n"
            "ECHO 处于打开状态。\n"
            "\n/work>echo off\n"
            "ECHO 处于关闭状态。\n"
            "请按任意键继续. . .\n");
  EXPECT_EQ(fx.keysWaited, 1);
  // Only the first line is a shell line; echo and Pause are built in and never reach runShell.
  EXPECT_EQ(fx.log, std::vector<std::string>{"sh ffmpeg -i a"});
}

TEST(BatchRun, WithoutExitTheLastShellLineGivesTheExitCode) {
  struct Case {
    const char* script;
    int code;
  };
  // The last shell line's code is kept when built-in lines follow, a later success clears an
  // earlier failure, a script without shell lines returns 0, and an explicit exit overrides the
  // error level.
  const Case cases[] = {
      {"fail ffmpeg\r\nPause", 1},
      {"fail first\r\nffmpeg", 0},
      {"ffmpeg\r\nfail second", 1},
      {"@echo off\r\necho only", 0},
      {"fail ffmpeg\r\nexit 0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    RecordingBatchEffects fx;
    // The batch file must exist, or the run stops after its first line as though the script had
    // deleted itself.
    fx.files = {"ff.bat"};
    EXPECT_EQ(runBatch(c.script, "ff.bat", fx), c.code);
  }
}

TEST(BatchRun, ConditionsExitCodesAndFailureMessages) {
  RecordingBatchEffects fx;
  fx.files = {"t.bat", "here"};
  fx.directories = {"adir"};
  const std::string script =
      "@echo off\n"
      "if exist here echo yes\n"
      "if exist gone echo no\n"
      "if not exist gone echo absent\n"
      "Del gone\n"
      "Del adir\n"
      "ren gone x\n"
      "ren here t.bat\n"
      "Taskkill /f /im nothing\n"
      "exit /b 7\n"
      "echo not reached";
  // "exit /b 7" stops the run before the last echo, and its code is returned.
  EXPECT_EQ(runBatch(script, "t.bat", fx), 7);
  // With echo off, only the true conditions and the failures print: the missing delete, the
  // directory delete (its name, then the refusal), the missing rename source, the existing rename
  // target and the process not found.
  EXPECT_EQ(fx.output,
            "yes\nabsent\n"
            "找不到 gone\n"
            "adir\n拒绝访问。\n"
            "系统找不到指定的文件。\n"
            "存在一个重名文件，或是找不到文件。\n"
            "错误: 没有找到进程 \"nothing\"。\n");
  // "ren here t.bat" fails because t.bat is in the file set, so "here" keeps its name.
  EXPECT_TRUE(fx.exists("here"));
}

// The console batch file ends with "if %errorlevel% neq 0 Pause" when the
// console closes by itself: it stays open only when the command failed.
TEST(BatchRun, AComparisonWithTheErrorLevelPausesOnlyAfterAFailure) {
  struct Case {
    const char* script;
    int keysWaited;
    int code;
  };
  // neq, equ and "not ==" are each tried, with keywords in either case; in the last case /i with
  // == finds 0 equal to 0, so it pauses after a success.
  const Case cases[] = {
      {"ffmpeg\r\nif %errorlevel% neq 0 Pause", 0, 0},
      {"fail ffmpeg\r\nif %errorlevel% neq 0 Pause", 1, 1},
      {"fail ffmpeg\r\nif %ERRORLEVEL% NEQ 0 Pause", 1, 1},
      {"fail ffmpeg\r\nif not %errorlevel%==0 Pause", 1, 1},
      {"fail ffmpeg\r\nif %errorlevel% equ 0 Pause", 0, 1},
      {"ffmpeg\r\nif /i %errorlevel%==0 Pause", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    RecordingBatchEffects fx;
    fx.files = {"ff.bat"};
    // Pause goes through waitForKey, not runShell, so the error level of the failed line is still
    // the exit code.
    EXPECT_EQ(runBatch(c.script, "ff.bat", fx), c.code) << "the pause keeps the command's exit code";
    EXPECT_EQ(fx.keysWaited, c.keysWaited);
  }
  EXPECT_TRUE(parseLine("if /i A==a echo x", {"x.bat", "/d"}).ignoreCase);
}

TEST(BatchRun, StopsWhenTheFileIsRemovedByAnyCommand) {
  // A shell line that removes the script ends it, as "del %0" does.
  struct Removing : RecordingBatchEffects {
    // Removes the script as a side effect of any shell line, then defers to the recording runShell
    // for the log entry and exit code.
    int runShell(const std::string& line) override {
      files.erase("s.bat");
      return RecordingBatchEffects::runShell(line);
    }
  } removing;
  removing.files = {"s.bat"};
  runBatch("@rm s.bat\r\n@echo after", "s.bat", removing);
  // '@' keeps the rm line from being echoed, and the echo after it must not run because s.bat is
  // gone.
  EXPECT_EQ(removing.output, "");
}

}  // namespace
}  // namespace platform::batch
