// The batch text of a verified run, for cmd and for the shell, and the exit
// code the run leaves in ffmpeg's log.
#include "app/run_output.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(VerifiedRun, TheBatchTextTellsFfmpegItsLogAndKeepsItsExitCode) {
  struct Case {
    const char* name;
    core::Shell shell;
    std::string command, log;
    PauseAt pause;
    std::string text;
  };
  const Case cases[] = {
      {"cmd", core::Shell::cmd, "ffmpeg -i C:\\v\\a.mkv C:\\v\\a_out.p.mkv", "C:\\v\\a_out.p.mkv.log", PauseAt::failure,
       "@set \"FFREPORT=file='C:\\v\\a_out.p.mkv.log':level=32\"\r\nffmpeg -i C:\\v\\a.mkv C:\\v\\a_out.p.mkv\r\n"
       "@>>\"C:\\v\\a_out.p.mkv.log\" echo ffmpeg-exit=%errorlevel%\r\n@if %errorlevel% neq 0 Pause"},
      // A percent sign is ffmpeg's "%%" and then the batch file's "%%%%"; a
      // quote ends ffmpeg's quoting for one escaped quote.
      {"cmd with a percent sign and a quote", core::Shell::cmd, "ffmpeg x", "C:\\50% it's\\a.log", PauseAt::end,
       "@set \"FFREPORT=file='C:\\50%%%% it'\\''s\\a.log':level=32\"\r\nffmpeg x\r\n"
       "@>>\"C:\\50%% it's\\a.log\" echo ffmpeg-exit=%errorlevel%\r\nPause"},
      // A trail byte that looks like a backslash belongs to its character
      // (GBK 0x955C): ffmpeg gets no escape inside it.
      {"sh with a two-byte character", core::Shell::sh, "ffmpeg x", "/v/\x95\\a.log", PauseAt::failure,
       "FFREPORT=file=/v/\x95\\a.log:level=32 ffmpeg x; s=$?; echo ffmpeg-exit=$s >>/v/\x95\\a.log; exit $s\r\n"
       "@if %errorlevel% neq 0 Pause"},
      {"sh", core::Shell::sh, "ffmpeg -i /v/a.mkv /v/a_out.p.mkv", "/v/a_out.p.mkv.log", PauseAt::failure,
       "FFREPORT=file=/v/a_out.p.mkv.log:level=32 ffmpeg -i /v/a.mkv /v/a_out.p.mkv; s=$?; "
       "echo ffmpeg-exit=$s >>/v/a_out.p.mkv.log; exit $s\r\n@if %errorlevel% neq 0 Pause"},
      // ffmpeg's separator and escapes are escaped for it; the '@' of a quiet
      // line stays first.
      {"sh with a colon, a quote and a backslash", core::Shell::sh, "@ffmpeg x", "/v/a:b'c\\d.log", PauseAt::end,
       "@FFREPORT='file=/v/a\\:b\\'\\''c\\\\d.log:level=32' ffmpeg x; s=$?; echo ffmpeg-exit=$s >>'/v/a:b'\\''c\\d.log'; "
       "exit $s\r\nPause"},
      // Shown in no console: nobody could press a key.
      {"no pause", core::Shell::cmd, "ffmpeg x", "C:\\v\\a.log", PauseAt::never,
       "@set \"FFREPORT=file='C:\\v\\a.log':level=32\"\r\nffmpeg x\r\n@>>\"C:\\v\\a.log\" echo ffmpeg-exit=%errorlevel%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifiedBatchText(c.command, c.log, c.shell, c.pause), c.text);
  }
}

TEST(VerifiedRun, TheExitCodeIsTheLogsLastExitLine) {
  struct Case {
    const char* log;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"ffmpeg started\nffmpeg-exit=0\n", 0},
      {"Conversion failed!\r\nffmpeg-exit=1 \r\n", 1},
      {"ffmpeg-exit=0\nffmpeg-exit=255\n", 255},
      {"ffmpeg-exit=-1073741510\r\n", -1073741510},
      {"", std::nullopt},                              // ffmpeg was ended before it finished
      {"frame=  25\nConversion failed!\n", std::nullopt},
      {"ffmpeg-exit=\n", std::nullopt},
      {"a line that says ffmpeg-exit=0\n", std::nullopt},  // not ffmpeg's exit line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    EXPECT_EQ(loggedExitCode(c.log), c.code);
  }
}

}  // namespace
}  // namespace app
