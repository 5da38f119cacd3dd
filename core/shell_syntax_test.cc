// A composed line falls apart into the very values that went in, for both
// shells; lines that need the shell itself are refused.
#include "core/shell_syntax.h"

#include <gtest/gtest.h>

#include "core/command_text.h"

namespace core {
namespace {

TEST(SplitCommand, GivesBackTheComposedValues) {
  const std::string values[] = {
      "plain",       "My Movie (2020).mkv", "Director's Cut.mkv", "a&b.mkv",   "100%.mkv",
      "$HOME.mkv",   "中文 名字 空格.mkv",  "say \"hi\"",         "a\\\"b",    "end\\",
      "^caret|bar<>", "`tick` ;x",           "乗亅乣 表",          "%PATH%",   "\\\\server\\share\\x y",
  };
  for (Shell shell : {Shell::sh, Shell::cmd}) {
    for (const std::string& v : values) {
      SCOPED_TRACE(std::string(shell == Shell::sh ? "sh: " : "cmd: ") + v);
      const CommandInputs in{.cover = v, .audio1Title = v};
      const std::string line = composeCommand("ffmpeg -i {c} -metadata title=\"{at1}\" x\"{at1}\"y", in, shell);
      std::string error;
      auto args = splitCommand(line, shell, error);
      ASSERT_TRUE(args) << line << ": " << error;
      EXPECT_EQ(*args, (std::vector<std::string>{"ffmpeg", "-i", v, "-metadata", "title=" + v, "x" + v + "y"}))
          << line;
    }
  }
}

TEST(SplitCommand, RefusesWhatNeedsTheShell) {
  struct Case {
    Shell shell;
    std::string_view line;
  };
  const Case cases[] = {
      {Shell::sh, "ffmpeg -i a | tee"}, {Shell::sh, "ffmpeg -i $HOME"}, {Shell::sh, "ffmpeg \"$(x)\""},
      {Shell::sh, "ffmpeg 'open"},      {Shell::sh, "a; b"},            {Shell::cmd, "ffmpeg -i a > log"},
      {Shell::cmd, "ffmpeg %PATH%"},    {Shell::cmd, "a && b"},         {Shell::cmd, "a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_FALSE(splitCommand(c.line, c.shell, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace core
