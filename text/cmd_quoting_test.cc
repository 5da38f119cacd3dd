// cmd's quoting: which words need quotes, and how they are quoted.
#include "text/cmd_quoting.h"

#include <gtest/gtest.h>

namespace text::cmd {
namespace {

TEST(CmdQuoting, ProgramArguments) {
  struct Case {
    std::string_view value;
    std::string_view quoted;  // quotedArgument
  };
  const Case cases[] = {
      {"plain.mkv", "plain.mkv"},
      {"a b", "\"a b\""},
      {"a\tb", "\"a\tb\""},
      {"a&b", "\"a&b\""},
      {"a|b", "\"a|b\""},
      {"a<b>", "\"a<b>\""},
      {"a^b", "\"a^b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},  // nothing to quote: the backslashes stay as they are
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // the closing quote follows: the backslash doubled
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
      {"(x)=1;2,3!'+`~[]{}", "(x)=1;2,3!'+`~[]{}"},  // cmd's own commands' specials mean nothing to a program
      {"100%", "100%"},  // per cent signs are the batch file's business (core::CmdLine)
      {"\xD5\x7C", "\xD5\x7C"},  // a trail byte equal to '|' is no operator
      {"\xD5\x5C\"", "\"\xD5\x5C\\\"\""},  // nor is one equal to '\\' a backslash before the quote
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(quotedArgument(c.value), c.quoted);
    EXPECT_EQ(argumentNeedsQuotes(c.value), c.quoted != c.value);
  }
  EXPECT_EQ(quotedArgumentInside("a\\", false), "a\\");
  EXPECT_EQ(quotedArgumentInside("a\\", true), "a\\\\");
}

TEST(CmdQuoting, WordsOfCmdsOwnCommands) {
  struct Case {
    std::string_view word;
    std::string_view batchWord;
  };
  const Case cases[] = {
      {"muxbrisk.exe", "muxbrisk.exe"},
      {"C:\\100%\\my tool.exe", "\"C:\\100%%\\my tool.exe\""},
      {"a&b", "\"a&b\""},
      {"update(1).exe.tmp", "\"update(1).exe.tmp\""},
      {"a=b", "\"a=b\""}, {"a;b", "\"a;b\""}, {"a,b", "\"a,b\""}, {"a!b", "\"a!b\""}, {"a'b", "\"a'b\""},
      {"a+b", "\"a+b\""}, {"a`b", "\"a`b\""}, {"a~1", "\"a~1\""}, {"[a]", "\"[a]\""}, {"{a}", "\"{a}\""},
      {"a^b", "\"a^b\""}, {"a|b", "\"a|b\""}, {"a<b", "\"a<b\""}, {"a>b", "\"a>b\""},
      {"100%", "100%%"},
      {"", "\"\""},
      {"\xD5\x7B", "\"\xD5\x7B\""},  // byte by byte: a trail byte equal to '{' quotes the word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.word));
    EXPECT_EQ(batchWord(c.word), c.batchWord);
    EXPECT_EQ(wordNeedsQuotes(c.word), c.batchWord.front() == '"' && !c.word.empty());
  }
}

}  // namespace
}  // namespace text::cmd
