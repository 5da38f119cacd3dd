// A composed line falls apart into the very values that went in, for both
// shells; lines that need the shell itself are refused.
#include "core/shell_syntax.h"

#include <gtest/gtest.h>

#include "core/command_text.h"

namespace core {
namespace {

// Every value goes through composeCommand and back through splitCommand for both shells; the test
// passes only if each placeholder's value comes back as exactly the bytes that went in.
TEST(SplitCommand, GivesBackTheComposedValues) {
  // Each value carries something one of the shells reads as its own: blanks, quotes, operators,
  // percent signs, '$', backticks, carets, trailing or doubled backslashes, or two-byte
  // characters.
  const std::string values[] = {
      "plain",       "My Movie (2020).mkv", "Director's Cut.mkv", "a&b.mkv",   "100%.mkv",
      "$HOME.mkv",   "中文 名字 空格.mkv",  "say \"hi\"",         "a\\\"b",    "end\\",
      "^caret|bar<>", "`tick` ;x",           "乗亅乣 表",          "%PATH%",   "\\\\server\\share\\x y",
  };
  for (Shell shell : {Shell::sh, Shell::cmd}) {
    for (const std::string& v : values) {
      SCOPED_TRACE(std::string(shell == Shell::sh ? "sh: " : "cmd: ") + v);
      const CommandInputs in{.cover = v, .audio1Title = v};
      // The one template holds a value in three places: a bare word, inside double quotes that
      // close right after it, and inside quotes that sit in the middle of a word.
      const std::string line = composeCommand("ffmpeg -i {c} -metadata title=\"{at1}\" x\"{at1}\"y", in, shell);
      std::string error;
      auto args = splitCommand(line, shell, error);
      ASSERT_TRUE(args) << line << ": " << error;
      // With v = "a b", title="{at1}" must come back as the one argument title=a b, and x"{at1}"y
      // as xa by, because quotes inside a word join its pieces without splitting it.
      EXPECT_EQ(*args, (std::vector<std::string>{"ffmpeg", "-i", v, "-metadata", "title=" + v, "x" + v + "y"}))
          << line;
    }
  }
}

// Lines as a user writes them: the arguments each shell hands over, or why
// the line needs the shell itself, in the words the check shows.
TEST(SplitCommand, ReadsLinesAsTheShellDoes) {
  struct Case {
    Shell shell;
    std::string_view line;
    std::vector<std::string> args;
    std::string_view error;  // empty when the line is split
  };
  // The words of each error are those the Faults reading picks. For cmd, "a & b %X" reports the
  // batch variable and not the '&', because a variable is named before any other reason. A lone
  // "\r" or a trailing "\n" counts as a second line. The "\xD5" cases check that a two-byte
  // character's trail byte is not read as a backslash or a pipe.
  const Case cases[] = {
      {Shell::sh, "ffmpeg -i 'a b.mkv' \"c d\" e\\ f", {"ffmpeg", "-i", "a b.mkv", "c d", "e f"}, ""},
      {Shell::sh, "a \"x\\$y\" 'q\"r' \"\" ''", {"a", "x$y", "q\"r", "", ""}, ""},
      {Shell::sh, "a*.mkv ~x {a,b} !", {"a*.mkv", "~x", "{a,b}", "!"}, ""},
      {Shell::sh, "a b#c #comment | x", {"a", "b#c"}, ""},
      {Shell::sh, "a\xD5\x5C b\tc\rd", {"a\xD5\x5C", "b", "c", "d"}, ""},
      {Shell::sh, "ffmpeg -i a | tee", {}, "the command needs the shell for '|'"},
      {Shell::sh, "ffmpeg -i $HOME", {}, "the command needs the shell for '$'"},
      {Shell::sh, "a $", {}, "the command needs the shell for '$'"},
      {Shell::sh, "ffmpeg \"$(x)\"", {}, "the command uses the shell's substitution ('$')"},
      {Shell::sh, "a \"b`c`\"", {}, "the command uses the shell's substitution ('`')"},
      {Shell::sh, "ffmpeg 'open", {}, "the command has a quote that is not closed"},
      {Shell::sh, "a; b", {}, "the command needs the shell for ';'"},
      {Shell::sh, "a (b)", {}, "the command needs the shell for '('"},
      {Shell::cmd, "ffmpeg -i \"a b.mkv\" c^&d 100%%", {"ffmpeg", "-i", "a b.mkv", "c&d", "100%"}, ""},
      {Shell::cmd, "a \"b^c\" \"x\\\"y\" \"\" b", {"a", "b^c", "x\"y", "", "b"}, ""},
      {Shell::cmd, "a\\\\\"b c\" \"C:\\my dir\\\\\"", {"a\\b c", "C:\\my dir\\"}, ""},
      {Shell::cmd, "a\xD5\x7C b (c) x=1;y,z", {"a\xD5\x7C", "b", "(c)", "x=1;y,z"}, ""},
      {Shell::cmd, "ffmpeg -i a > log", {}, "the command needs the command interpreter for '>'"},
      {Shell::cmd, "a \x80|b", {}, "the command needs the command interpreter for '|'"},
      {Shell::cmd, "ffmpeg %PATH%", {}, "the command uses a variable of the batch file ('%')"},
      {Shell::cmd, "a & b %X", {}, "the command uses a variable of the batch file ('%')"},
      {Shell::cmd, "a && b", {}, "the command needs the command interpreter for '&'"},
      {Shell::cmd, "a\r\nb", {}, "the command has more than one line"},
      {Shell::cmd, "a\r", {}, "the command has more than one line"},
      {Shell::cmd, "a \"b\nc\"", {}, "the command has more than one line"},
      {Shell::cmd, "a\n", {}, "the command has more than one line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.line)));
    std::string error;
    const auto args = splitCommand(c.line, c.shell, error);
    // An empty expected error selects the branch in which the line must split.
    if (c.error.empty()) {
      ASSERT_TRUE(args) << error;
      EXPECT_EQ(*args, c.args);
    } else {
      EXPECT_FALSE(args);
      // The refusal reason comes from ShellReading::needsShell, moved into `error`.
      EXPECT_EQ(error, c.error);
    }
  }
}

// Only the refusal and a non-empty reason are checked here, not the wording, so these lines hold
// even if a message is reworded.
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
