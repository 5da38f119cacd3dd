// Composition for each shell: ordinary values go in as they are, others are
// quoted for the place the template gives them, and the output path follows
// the video path.
#include "core/command_text.h"

#include <gtest/gtest.h>

#include "platform/path.h"

namespace core {
namespace {

constexpr std::string_view kSubtitleJob =
    "ffmpeg -i {v} -i {s1} -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
    "-metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" {o}";

struct Case {
  Shell shell;
  std::string video, title;
  std::string command;  // the composed line with kSubtitleJob, subtitle "/s/x.srt", language "eng"
};

TEST(ComposeCommand, QuotesWhatTheShellWouldRead) {
  const Case cases[] = {
      // Ordinary paths and titles, byte for byte as they are.
      {Shell::sh, "/v/a.mkv", "英文",
       "ffmpeg -i /v/a.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"英文\" /v/a_out.mkv"},
      {Shell::cmd, "/v/英语（English）.mkv", "国语（Mandarin）",
       "ffmpeg -i /v/英语（English）.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"国语（Mandarin）\" /v/英语（English）_out.mkv"},
      // sh: single quotes outside the template's quotes, backslashes inside.
      {Shell::sh, "/v/My Movie (2020).mkv", "a \"b\" $HOME `x` \\",
       "ffmpeg -i '/v/My Movie (2020).mkv' -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"a \\\"b\\\" \\$HOME \\`x\\` \\\\\" "
       "'/v/My Movie (2020)_out.mkv'"},
      {Shell::sh, "/v/Director's Cut.mkv", "x",
       "ffmpeg -i '/v/Director'\\''s Cut.mkv' -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"x\" '/v/Director'\\''s Cut_out.mkv'"},
      // sh: an exclamation mark in double quotes comes in single quotes of
      // its own, which an interactive shell does not read as history.
      {Shell::sh, "/v/a.mkv", "A!#:13;touch pwned;#",
       "ffmpeg -i /v/a.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"A\"'!'\"#:13;touch pwned;#\" /v/a_out.mkv"},
      // sh leaves the percent sign alone; the batch file of cmd doubles it.
      {Shell::sh, "/v/100%.mkv", "100%",
       "ffmpeg -i /v/100%.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"100%\" /v/100%_out.mkv"},
      {Shell::cmd, "/v/100%.mkv", "100%",
       "ffmpeg -i /v/100%%.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"100%%\" /v/100%%_out.mkv"},
      // cmd: double quotes around a value with blanks or operators; a quote
      // inside is \", where cmd sees a quote too, so an operator between
      // two of them gets a caret.
      {Shell::cmd, "/v/a&b c.mkv", "say \"hi\" & go",
       "ffmpeg -i \"/v/a&b c.mkv\" -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"say \\\"hi\\\" & go\" \"/v/a&b c_out.mkv\""},
      {Shell::cmd, "/v/a&b c.mkv", "1\"<&>\"2\"|",
       "ffmpeg -i \"/v/a&b c.mkv\" -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"1\\\"^<^&^>\\\"2\\\"^|\" \"/v/a^&b c_out.mkv\""},
      {Shell::cmd, "/v/a.mkv", "end\\",
       "ffmpeg -i /v/a.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"end\\\\\" /v/a_out.mkv"},
      // Trail bytes of two-byte characters are not operators: 表 is 0xB1 0xED,
      // 十 is 0xCA 0xAE, 乗 ends in 0x5C (a backslash), 亅 in 0x7C (a bar), 乣 in 0x60 (a backtick).
      {Shell::sh, "/v/表十乗亅乣.mkv", "乗亅乣",
       "ffmpeg -i /v/表十乗亅乣.mkv -i /s/x.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
       "-metadata:s:s:0 language=eng -metadata:s:s:0 title=\"乗亅乣\" /v/表十乗亅乣_out.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // A path without the platform's separator: its output lies beside it.
    const CommandInputs in{
        .video = c.video, .subtitle1 = "/s/x.srt", .subtitle1Language = "eng", .subtitle1Title = c.title};
    EXPECT_EQ(composeCommand(kSubtitleJob, in, c.shell), c.command);
  }
}

TEST(ComposeCommand, TakesThePlaceOfEachPlaceholderFromTheTemplate) {
  const CommandInputs in{.video = "a b", .cover = "~/c.jpg", .audio1 = "/a/b~1#2.ac3", .audio1Title = "it's"};
  struct Template {
    Shell shell;
    std::string_view text, command;
  };
  const Template cases[] = {
      {Shell::sh, "x {v} y", "x 'a b' y"},
      {Shell::sh, "x pre{v}post", "x pre'a b'post"},
      {Shell::sh, "x \"{v}\" '{at1}' \"{at1}\"", "x \"a b\" 'it'\\''s' \"it's\""},
      {Shell::sh, "x \\\"{v}", "x \\\"'a b'"},  // an escaped quote opens nothing
      {Shell::sh, "x {c} {a1}", "x '~/c.jpg' /a/b~1#2.ac3"},  // a tilde or a comment sign only where a word starts
      {Shell::cmd, "x \"{v}\" {at1}", "x \"a b\" it's"},
      {Shell::cmd, "x ^\"{v}", "x ^\"\"a b\""},  // a caret-escaped quote opens nothing
  };
  for (const Template& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(composeCommand(t.text, in, t.shell), t.command);
  }
}

TEST(OutputPath, FollowsTheVideoPathsOwnFolder) {
  const char s = platform::kPathSeparator;
  auto p = [s](std::string text) {
    for (char& b : text)
      if (b == '/') b = s;
    return text;
  };
  struct Case {
    std::string video, recorded, output;
    std::string chosen = {};  // an output the user chose
  };
  const Case cases[] = {
      {p("/v/a.mkv"), p("/v/"), p("/v/a_out.mkv")},
      {p("/v/a.mkv"), p("/v/"), p("/w/x.mp4"), p("/w/x.mp4")},
      {"", p("/v/"), "y.mkv", "y.mkv"},
      {p("/elsewhere/b.mp4"), p("/v/"), p("/elsewhere/b_out.mp4")},  // typed after a pick
      {"b.mp4", p("/v/"), p("/v/b_out.mp4")},                        // a bare name: the recorded folder
      {"", p("/v/"), p("/v/_out.")},
      {p("/v.d/name"), p("/v.d/"), p("/v.d/_out.d/name")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.video);
    EXPECT_EQ(outputPath({.video = c.video, .videoDirectory = c.recorded, .output = c.chosen}), c.output);
  }
}

TEST(PastedPath, TakesThePathInsideOnePairOfQuotes) {
  struct Case {
    std::string given, path;
  };
  const Case cases[] = {
      {"\"C:\\v\\video.mp4\"", "C:\\v\\video.mp4"},  // Explorer's "copy as path"
      {"  \"/v/My Movie (2020).mkv\" ", "/v/My Movie (2020).mkv"},
      {"\"/影片 目录/a.mkv\"", "/影片 目录/a.mkv"},
      // Anything else is taken as it is.
      {"/v/a.mkv", "/v/a.mkv"},
      {" /v/a.mkv", " /v/a.mkv"},
      {"\"", "\""},
      {"\"\"", "\"\""},
      {"\"/v/a.mkv", "\"/v/a.mkv"},
      {"/v/a.mkv\"", "/v/a.mkv\""},
      {"\"/v/a\" \"b.mkv\"", "\"/v/a\" \"b.mkv\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(pastedPath(c.given), c.path);
  }
}

TEST(ComposeCommand, TakesEachPastedPathInsideItsQuotes) {
  const CommandInputs in{.video = "\"/v/a b.mkv\"", .subtitle1 = "\"/s/x.srt\""};
  for (Shell shell : {Shell::sh, Shell::cmd}) {
    const CommandInputs bare{.video = "/v/a b.mkv", .subtitle1 = "/s/x.srt"};
    EXPECT_EQ(composeCommand("ffmpeg -i {v} -i {s1} {o}", in, shell), composeCommand("ffmpeg -i {v} -i {s1} {o}", bare, shell));
  }
  EXPECT_EQ(composeCommand("ffmpeg -i {v} -i {s1} {o}", in, Shell::sh), "ffmpeg -i '/v/a b.mkv' -i /s/x.srt '/v/a b_out.mkv'");
}

TEST(ConsoleLine, HasOnePercentSignWhereTheBatchLineHasTwo) {
  struct Case {
    Shell shell;
    std::string batch, console;
  };
  const Case cases[] = {
      {Shell::cmd, "ffmpeg -i 100%%.mkv title=\"50%% 乗\"", "ffmpeg -i 100%.mkv title=\"50% 乗\""},
      {Shell::cmd, "%%%%PATH%%%%.mkv", "%%PATH%%.mkv"},
      {Shell::cmd, "a%b", "a%b"},
      {Shell::cmd, "%%%", "%%"},
      {Shell::sh, "ffmpeg -i 100%%.mkv", "ffmpeg -i 100%%.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    EXPECT_EQ(consoleLine(c.batch, c.shell), c.console);
  }
}

}  // namespace
}  // namespace core

// A rewritten command's line: every argument reaches the program as it is,
// whatever it holds, or there is no line.
TEST(LineOfArguments, GivesBackExactlyTheArgumentsOrNothing) {
  const std::vector<std::vector<std::string>> fine = {
      {"ffmpeg", "-i", "plain.mkv", "out.mkv"},
      {"ffmpeg", "-i", "a b.mkv", "-metadata:s:s:0", "title=\"quoted\" & 100%", "o u t.mkv"},
      {"ffmpeg", "-i", "$HOME`x`!y;z|w<v>u^t.mkv", "-metadata:s:a:0", "title=", "o.mkv"},
      {"ffmpeg", "-i", "trailing\\", "-i", "\\\\server\\share\\\xd6\xd0\xce\xc4.mkv", "o.mkv"},
  };
  for (const core::Shell shell : {core::Shell::sh, core::Shell::cmd})
    for (const auto& argv : fine) {
      SCOPED_TRACE(::testing::PrintToString(argv) + (shell == core::Shell::cmd ? " cmd" : " sh"));
      const auto line = core::lineOfArguments(argv, shell);
      ASSERT_TRUE(line.has_value());
      std::string error;
      EXPECT_EQ(core::splitCommand(*line, shell, error), argv);
    }
  // A line break would start another command: refused by both shells.
  for (const core::Shell shell : {core::Shell::sh, core::Shell::cmd})
    EXPECT_FALSE(core::lineOfArguments({"ffmpeg", "-i", "a\nrm -rf x", "o.mkv"}, shell).has_value());
}
