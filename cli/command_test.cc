/*
 * Checks the shared option reader and number reader against tables of inputs. Each parse case
 * gives a command line and the operands, last --connections value, switch state or error text it
 * must produce. kOptions holds one short option with a value, one plain switch and one long-only
 * option with a value, so every spelling the reader accepts or refuses can be exercised.
 */
#include "cli/command.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

constexpr Option kOptions[] = {
    {"connections", 'n', true},
    {"verbose", 'v', false},
    {"proxy", '\0', true},
};

// An empty error means the case must parse, and then operands, connections and verbose are
// checked; otherwise only the failure and its exact text are.
struct ParseCase {
  std::vector<std::string> args;
  std::vector<std::string> operands;
  std::string connections;  // last value of --connections, "" when absent
  bool verbose;
  std::string error;  // non-empty: parsing fails with this text
};

TEST(ParseArgs, ReadsOptionsAndOperands) {
  // The table pins the edge rules: a repeated option keeps its last value (2 then 3 gives 3), "--"
  // turns later dashes into operands, a lone "-" is an operand, "-3" after -n is taken as its
  // value, and bundled switches such as -vn are refused.
  const ParseCase cases[] = {
      {{"http://x/a"}, {"http://x/a"}, "", false, ""},
      {{"-n", "5", "u"}, {"u"}, "5", false, ""},
      {{"--connections=7", "-v", "u"}, {"u"}, "7", true, ""},
      {{"--connections", "2", "--connections", "3"}, {}, "3", false, ""},
      {{"--", "-n", "-v"}, {"-n", "-v"}, "", false, ""},
      {{"-"}, {"-"}, "", false, ""},
      {{"-x"}, {}, "", false, "unknown option '-x'"},
      {{"--nope=1"}, {}, "", false, "unknown option '--nope=1'"},
      {{"-n"}, {}, "", false, "option '-n' needs a value"},
      {{"-n3", "u"}, {"u"}, "3", false, ""},  // a value attached to a short option
      {{"-n", "-3"}, {}, "-3", false, ""},
      {{"-vn"}, {}, "", false, "unknown option '-vn'"},  // a switch takes nothing attached
      {{"--verbose=1"}, {}, "", false, "option '--verbose' takes no value"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::string error;
    auto parsed = parseArgs(c.args, kOptions, error);
    if (!c.error.empty()) {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(error, c.error);
      continue;
    }
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->operands, c.operands);
    // value_or("") turns an absent option into the empty expectation, so "" in a case means the
    // option was not given.
    EXPECT_EQ(parsed->value("connections").value_or(""), c.connections);
    EXPECT_EQ(parsed->has("verbose"), c.verbose);
  }
}

TEST(ParseArgs, NotesHelp) {
  std::string error;
  // --help after an operand is still noted as help rather than read as a second operand.
  auto parsed = parseArgs({"u", "--help"}, kOptions, error);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->help);
}

TEST(ParseNumber, AcceptsOnlyWholeNumbersInRange) {
  EXPECT_EQ(parseNumber("5", 1, 16), 5);
  EXPECT_EQ(parseNumber("16", 1, 16), 16);
  // The bad inputs cover empty text, values just outside [1, 16], a sign, trailing and leading
  // characters, a negative and a number too large for long long.
  for (const char* bad : {"", "0", "17", "+5", "5x", " 5", "-1", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parseNumber(bad, 1, 16));
  }
}

}  // namespace
}  // namespace cli
