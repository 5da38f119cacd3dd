// The command of a run that replaces an existing output, and the numbered
// output of one that keeps it.
#include "app/run_command.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(RunCommand, OverwriteIsAddedAfterEachFfmpegThatLacksIt) {
  struct Case {
    std::string command, expected;
  };
  const Case cases[] = {
      {"ffmpeg -i a.mp4 -i s.srt out.mp4", "ffmpeg -y -i a.mp4 -i s.srt out.mp4"},
      {"ffmpeg -y -i a.mp4 out.mp4", "ffmpeg -y -i a.mp4 out.mp4"},
      {"ffmpeg -i a.mp4 out.mp4 -y", "ffmpeg -i a.mp4 out.mp4 -y"},
      {"FFMPEG.EXE -i a out", "FFMPEG.EXE -y -i a out"},
      {"\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -i a out", "\"C:\\Program Files\\ffmpeg\\ffmpeg.exe\" -y -i a out"},
      {"/usr/bin/ffmpeg -i a out", "/usr/bin/ffmpeg -y -i a out"},
      {"  @ffmpeg -i a out", "  @ffmpeg -y -i a out"},
      {"ffmpeg -i a -yes out", "ffmpeg -y -i a -yes out"},
      {"echo ffmpeg -i a\r\nffmpeg -i a out\r\n", "echo ffmpeg -i a\r\nffmpeg -y -i a out\r\n"},
      {"ffprobe -i a", "ffprobe -i a"},
      {"ffmpeg", "ffmpeg -y"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(withOverwrite(c.command), c.expected);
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

}  // namespace
}  // namespace app
