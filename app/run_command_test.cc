// The command of a run that replaces an existing output, and the numbered
// output of one that keeps it.
#include "app/run_command.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Each line is read as its shell reads it and, when its program is ffmpeg,
// written again from its arguments: quotes come out as core's quoting puts
// them (single quotes for sh, double quotes for cmd).
TEST(RunCommand, OverwriteIsAddedAfterEachFfmpegThatLacksIt) {
  enum class In { both, sh, cmd };
  struct Case {
    std::string command, expected;
    In shells = In::both;
    std::string cmdExpected = {};  // where cmd's quoting differs from sh's
  };
  const Case cases[] = {
      {"ffmpeg -i a.mp4 -i s.srt out.mp4", "ffmpeg -y -i a.mp4 -i s.srt out.mp4"},
      {"ffmpeg -y -i a.mp4 out.mp4", "ffmpeg -y -i a.mp4 out.mp4"},
      {"ffmpeg -i a.mp4 out.mp4 -y", "ffmpeg -i a.mp4 out.mp4 -y"},
      {"FFMPEG.EXE -i a out", "FFMPEG.EXE -y -i a out"},
      {"\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -i a out", "\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -y -i a out",
       In::cmd},
      {"/usr/bin/ffmpeg -i a out", "/usr/bin/ffmpeg -y -i a out"},
      {"  @ffmpeg -i a out", "  @ffmpeg -y -i a out"},
      {"ffmpeg -i a -yes out", "ffmpeg -y -i a -yes out"},
      {"echo ffmpeg -i a\r\nffmpeg -i a out\r\n", "echo ffmpeg -i a\r\nffmpeg -y -i a out\r\n"},
      {"ffprobe -i a", "ffprobe -i a"},
      {"ffmpeg", "ffmpeg -y"},
      // A program whose folder has a blank, quoted or escaped as its shell
      // allows, is ffmpeg all the same.
      {"'/opt/my tools/ffmpeg' -i a out", "'/opt/my tools/ffmpeg' -y -i a out", In::sh},
      {"/opt/my\\ tools/ffmpeg -i a out", "'/opt/my tools/ffmpeg' -y -i a out", In::sh},
      {"\"/opt/my tools/ffmpeg\" -i a out", "'/opt/my tools/ffmpeg' -y -i a out", In::sh},
      {"\"C:\\my tools\"\\ffmpeg.exe -i a out", "\"C:\\my tools\\ffmpeg.exe\" -y -i a out", In::cmd},
      // cmd takes single quotes as any other character: that program is
      // named "ffmpeg.exe'".
      {"'C:\\ff\\ffmpeg.exe' -i a out", "'C:\\ff\\ffmpeg.exe' -i a out", In::cmd},
      // A line that needs the shell itself is not one program's arguments.
      {"ffmpeg -i a out | tee x", "ffmpeg -i a out | tee x"},
      // A template's -n, which ffmpeg refuses beside -y, gives way to it.
      {"ffmpeg -n -i a out", "ffmpeg -y -i a out"},
      {"ffmpeg -i a out -n\r\n", "ffmpeg -i a out -y\r\n"},
      {"echo -n\nffmpeg -n -i a out", "echo -n\nffmpeg -y -i a out"},
      // A quoted -n, or one inside a quoted name or title, is ffmpeg's
      // value, not its option: it stays, and so does a quoted -y's lack.
      {"ffmpeg -i a -metadata title=\"x -n y\" -nostdin out", "ffmpeg -y -i a -metadata 'title=x -n y' -nostdin out",
       In::both, "ffmpeg -y -i a -metadata \"title=x -n y\" -nostdin out"},
      {"ffmpeg -i \"-n\" out", "ffmpeg -y -i -n out"},
      {"ffmpeg -i \"a -y b.mp4\" out", "ffmpeg -y -i 'a -y b.mp4' out", In::both, "ffmpeg -y -i \"a -y b.mp4\" out"},
      {"ffmpeg -n -i '/m/x -n y.mp4' '/m/x -n y_out.mp4'", "ffmpeg -y -i '/m/x -n y.mp4' '/m/x -n y_out.mp4'", In::sh},
      {"ffmpeg -i a\\ -n\\ b out", "ffmpeg -y -i 'a -n b' out", In::sh},
      {"ffmpeg -i it's -n out", "ffmpeg -i it's -y out", In::cmd},
      {"", ""},
  };
  for (const core::Shell shell : {core::Shell::sh, core::Shell::cmd}) {
    for (const auto& c : cases) {
      if (c.shells != In::both && (c.shells == In::sh) != (shell == core::Shell::sh)) continue;
      SCOPED_TRACE(c.command + (shell == core::Shell::sh ? " (sh)" : " (cmd)"));
      const bool cmdOwn = shell == core::Shell::cmd && !c.cmdExpected.empty();
      EXPECT_EQ(withOverwrite(c.command, shell), cmdOwn ? c.cmdExpected : c.expected);
    }
  }
}

TEST(RunCommand, TheNumberGoesBeforeTheExtensionOfTheFileName) {
  struct Case {
    std::string output;
    int n;
    std::string expected;
  };
  const Case cases[] = {
      {"D:\\v\\a_out.mkv", 1, "D:\\v\\a_out(1).mkv"},
      {"/v/a_out.mkv", 12, "/v/a_out(12).mkv"},
      {"/v.d/name_out", 1, "/v.d/name_out(1)"},          // a dot only in a folder
      {"/v/x.part1_out.mp4", 2, "/v/x.part1_out(2).mp4"},
      {"/v/_out.", 1, "/v/_out(1)."},
      // 誠 (0xD5 0x5C) ends in the byte of '\': not a separator.
      {"D:\\v\\a.\xD5\x5C_out", 1, "D:\\v\\a(1).\xD5\x5C_out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(numberedOutput(c.output, c.n), c.expected);
  }
}

// A run's command is read as its shell reads it: the program (in quotes or
// with an escaped blank too) must be ffmpeg, and the output is the last
// argument that is no option's value. The progress options go right after
// the program, and the line is written again from its arguments with core's
// quoting (the file's percent signs and operators escaped for cmd's batch
// file).
TEST(RunCommand, TheRunsLineIsReadAsItsShellReadsIt) {
  struct Case {
    core::Shell shell;
    std::string command;
    std::optional<std::string> output;
    std::string file, followed;  // the line with ffmpeg's progress going to `file`
  };
  const Case cases[] = {
      {core::Shell::sh, "ffmpeg -i a.mkv o.mkv", "o.mkv", "/v/o.p", "ffmpeg -progress /v/o.p -nostats -i a.mkv o.mkv"},
      {core::Shell::sh, "@ffmpeg -y -i a o.mkv", "o.mkv", "/v w/it's.p",
       "ffmpeg -progress '/v w/it'\\''s.p' -nostats -y -i a o.mkv"},
      {core::Shell::sh, "'/opt/my tools/ffmpeg' -i a o", "o", "/v/o.p",
       "'/opt/my tools/ffmpeg' -progress /v/o.p -nostats -i a o"},
      {core::Shell::sh, "/opt/my\\ tools/ffmpeg -i a o", "o", "/v/o.p",
       "'/opt/my tools/ffmpeg' -progress /v/o.p -nostats -i a o"},
      {core::Shell::sh, "ffmpeg -i a -metadata title=\"a b\" 'x y.mkv' -y", "x y.mkv", "/v/o.p",
       "ffmpeg -progress /v/o.p -nostats -i a -metadata 'title=a b' 'x y.mkv' -y"},
      {core::Shell::sh, "ffmpeg -n -i a out.mkv -n", "out.mkv", "p", "ffmpeg -progress p -nostats -n -i a out.mkv -n"},
      {core::Shell::sh, "ffmpeg -i a o | tee x", std::nullopt},
      {core::Shell::sh, "ffmpeg -i a o\nrm o", std::nullopt},
      {core::Shell::sh, "ffprobe -i a o", std::nullopt},
      {core::Shell::sh, "ffmpeg -i a", std::nullopt},
      {core::Shell::cmd, "ffmpeg -i a.mkv o.mkv", "o.mkv", "C:\\v\\o.p",
       "ffmpeg -progress C:\\v\\o.p -nostats -i a.mkv o.mkv"},
      {core::Shell::cmd, "\"C:\\ff\\ffmpeg.exe\" -i a o", "o", "C:\\50% a&b\\o.p",
       "C:\\ff\\ffmpeg.exe -progress \"C:\\50%% a&b\\o.p\" -nostats -i a o"},
      {core::Shell::cmd, "\"C:\\my tools\"\\ffmpeg.exe -i a \"D:\\x y\\o.mkv\"", "D:\\x y\\o.mkv", "C:\\v\\o.p",
       "\"C:\\my tools\\ffmpeg.exe\" -progress C:\\v\\o.p -nostats -i a \"D:\\x y\\o.mkv\""},
      {core::Shell::cmd, "'C:\\ff\\ffmpeg.exe' -i a o", std::nullopt},
      {core::Shell::cmd, "ffmpeg -i a o & echo x", std::nullopt},
      {core::Shell::cmd, "ffmpeg -i a o\r\necho x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::optional<RunLine> line = readRunLine(c.command, c.shell);
    ASSERT_EQ(line.has_value(), c.output.has_value());
    if (!line) continue;
    EXPECT_EQ(line->output(), *c.output);
    followProgress(*line, c.file);
    EXPECT_EQ(line->output(), *c.output) << "the output moves with its place";
    EXPECT_EQ(lineText(*line, c.shell), c.followed);
  }
}

// The run's own changes keep the output's place: -y replaces a -n or comes
// after the program, and the temporary name takes the output's place.
TEST(RunCommand, TheRunsChangesKeepTheOutputsPlace) {
  struct Case {
    std::string command, expected;
  };
  const Case cases[] = {
      {"ffmpeg -i a o.mkv", "ffmpeg -progress p -nostats -y -i a t.mkv"},
      {"ffmpeg -n -i a o.mkv", "ffmpeg -progress p -nostats -y -i a t.mkv"},
      {"ffmpeg -i a o.mkv -n", "ffmpeg -progress p -nostats -i a t.mkv -y"},
      {"ffmpeg -i -n o.mkv", "ffmpeg -progress p -nostats -y -i -n t.mkv"},
      {"ffmpeg -y -i a o.mkv", "ffmpeg -progress p -nostats -y -i a t.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::optional<RunLine> line = readRunLine(c.command, core::Shell::sh);
    ASSERT_TRUE(line);
    overwrite(*line);
    line->argv[line->outputAt] = "t.mkv";
    followProgress(*line, "p");
    EXPECT_EQ(lineText(*line, core::Shell::sh), c.expected);
  }
}

TEST(RunCommand, ProgressIsTheLastTimeFfmpegWrote) {
  EXPECT_EQ(progressSeconds(""), std::nullopt);
  EXPECT_EQ(progressSeconds("frame=0\nout_time_us=N/A\nprogress=continue\n"), std::nullopt);
  EXPECT_EQ(progressSeconds("out_time_us=1500000\nprogress=continue\nout_time_us=N/A\n"), 1.5);
  EXPECT_EQ(progressSeconds("out_time_us=1000000\nout_time_ms=9\nout_time_us=2500000\nprogress=end\n"), 2.5);
  EXPECT_EQ(progressSeconds("x_out_time_us=9000000\n"), std::nullopt);
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {Case{0, "0:00"}, Case{7.4, "0:07"}, Case{754, "12:34"}, Case{3723, "1:02:03"}, Case{-3, "0:00"}})
    EXPECT_EQ(clockText(c.seconds), c.text);
}

}  // namespace
}  // namespace app
