/*
 * Table tests for the GBK text services; each case is traced with its inputs so that a failure
 * names it. The high-byte cases check the character walk. kTwoChars holds a pair across two
 * characters that must never be found, replaced or split at. Other texts have a trail byte equal
 * to an ASCII character, which must not be taken for that character. The remaining cases fix the
 * edges of start, count and maxCount: absent, zero, negative and beyond the end.
 */
#include "text/gbk_text.h"

#include <gtest/gtest.h>

namespace text {
namespace {

using std::nullopt;

// 啊 is "\xB0\xA1": two of them hold the pair "\xA1\xB0" across the border.
constexpr std::string_view kTwoChars = "\xB0\xA1\xB0\xA1";

// Empty pieces add nothing. Comparison is byte-wise and case-sensitive, and only the sign of the
// result is checked.
TEST(TextJoinAndCompare, AreByteWise) {
  EXPECT_EQ(joinText({"a", "", "\xB0\xA1", "b"}), "a\xB0\xA1" "b");
  EXPECT_EQ(compareText("", ""), 0);
  EXPECT_EQ(compareText("ab", "ab"), 0);
  EXPECT_LT(compareText("a", "b"), 0);
  EXPECT_LT(compareText("a", "ab"), 0);
  EXPECT_GT(compareText("\x80", "a"), 0);  // bytes compare unsigned, as strcmp
  EXPECT_NE(compareText("A", "a"), 0);
}

// Counts are bytes, so a count of 1 on a text that starts with a two-byte character keeps only its
// lead byte. Counts past the length give the whole text.
TEST(TextLeftRight, CountBytes) {
  struct Case {
    std::string_view text;
    int count;
    std::string_view left, right;
  };
  const Case cases[] = {
      {"abc", 2, "ab", "bc"},   {"abc", 0, "", ""},       {"abc", -1, "", ""},
      {"abc", 3, "abc", "abc"}, {"abc", 9, "abc", "abc"}, {"", 1, "", ""},
      {"\xB0\xA1z", 1, "\xB0", "z"},  // a two-byte character may be cut
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.count);
    EXPECT_EQ(textLeft(c.text, c.count), c.left);
    EXPECT_EQ(textRight(c.text, c.count), c.right);
  }
  EXPECT_EQ(textLength("\xB0\xA1z"), 3);
}

// Shared by both find tests. An absent start is nullopt and shows as -99 in the trace.
struct FindCase {
  std::string_view text, sought;
  std::optional<int> start;
  bool ignoreCase;
  int expected;
};

// Start 6 on 'abcabc' is the last byte and still finds the c there, while 7 lies beyond. With
// ignoreCase the one-byte 'y' of the sought text matches 'Y', and its two-byte character must
// match byte for byte.
TEST(FindText, FirstMatchAtACharacterStart) {
  const FindCase cases[] = {
      {"abcabc", "c", nullopt, false, 3},
      {"abcabc", "c", 4, false, 6},
      {"abcabc", "c", 6, false, 6},
      {"abcabc", "c", 7, false, -1},  // beyond the end
      {"abcabc", "c", 0, false, 3},
      {"abcabc", "c", -5, false, 3},
      {"abcabc", "x", nullopt, false, -1},
      {"abc", "abcd", nullopt, false, -1},
      {"abc", "", nullopt, false, 1},
      {"abc", "", 3, false, 1},  // 1 even from a later start
      {"abc", "", 4, false, -1},
      {"", "", nullopt, false, -1},
      {"", "a", nullopt, false, -1},
      {kTwoChars, "\xA1\xB0", nullopt, false, -1},  // straddles two characters
      {"x\xB0\xA1", "\xB0\xA1", nullopt, false, 2},
      {"\xB0\x61" "a", "a", nullopt, false, 3},  // the trail byte 0x61 is no "a"
      {"ABC", "b", nullopt, false, -1},
      {"ABC", "b", nullopt, true, 2},
      {"\x81\x61", "\x81\x41", nullopt, true, -1},  // trail bytes never fold
      {"x\xB0\xA1Y", "\xB0\xA1y", nullopt, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.sought << " from " << c.start.value_or(-99));
    EXPECT_EQ(findText(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

// Start 6 leaves 'abcab' to search, whose last c is at 3. Start 7 or 100 covers the whole text,
// and an empty sought text needs at least one byte.
TEST(FindTextReverse, LastMatchWithinTheFirstStartMinusOneBytes) {
  const FindCase cases[] = {
      {"abcabc", "c", nullopt, false, 6},
      {"abcabc", "c", 100, false, 6},
      {"abcabc", "c", 7, false, 6},
      {"abcabc", "c", 6, false, 3},
      {"abcabc", "bc", 6, false, 2},  // "bc" at 5 would end beyond byte 5
      {"abcabc", "c", 4, false, 3},
      {"abcabc", "c", 3, false, -1},
      {"abcabc", "c", 1, false, -1},
      {"abcabc", "c", 0, false, -1},
      {"abc", "", nullopt, false, 1},
      {"abc", "", 1, false, -1},
      {"", "", nullopt, false, -1},
      {kTwoChars, "\xA1\xB0", nullopt, false, -1},
      {"\xB0\xA1" "a\xB0\xA1", "\xB0\xA1", nullopt, false, 4},
      {"aXbx", "X", nullopt, true, 4},
      {"aXbx", "X", nullopt, false, 2},
      // The euro sign (0x80) is one byte: the dot after it is found.
      {"music \x80.mp4", ".", nullopt, false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.sought << " before " << c.start.value_or(-99));
    EXPECT_EQ(findTextReverse(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

// Count 1 stops after the first hit, and -1 means all. Start 3 begins at the second dash, and
// start 5 begins at 'c', so nothing matches. 'aaaa' gives two hits, and 'aaa' gives one plus a
// left-over 'a'. The last case inserts a quoted path with a backslash and a GBK character for
// every {v}; the inserted text is never searched again.
TEST(ReplaceSubtext, ReplacesLeftToRightWithoutOverlap) {
  struct Case {
    std::string_view text, oldText, newText;
    std::optional<int> start, count;
    bool caseSensitive;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", nullopt, nullopt, true, "a+b+c"},
      {"a-b-c", "-", "+", nullopt, 1, true, "a+b-c"},
      {"a-b-c", "-", "+", nullopt, -1, true, "a+b+c"},
      {"a-b-c", "-", "+", nullopt, 0, true, "a-b-c"},
      {"a-b-c", "-", "+", 3, nullopt, true, "a-b+c"},
      {"a-b-c", "-", "+", 5, nullopt, true, "a-b-c"},
      {"a-b-c", "-", "+", 6, nullopt, true, "a-b-c"},  // beyond the end
      {"a-b-c", "-", "", nullopt, nullopt, true, "abc"},
      {"a-b-c", "", "+", nullopt, nullopt, true, "a-b-c"},
      {"", "-", "+", nullopt, nullopt, true, ""},
      {"aaaa", "aa", "b", nullopt, nullopt, true, "bb"},
      {"aaa", "aa", "b", nullopt, nullopt, true, "ba"},
      {"aAa", "a", "b", nullopt, nullopt, true, "bAb"},
      {"aAa", "a", "b", nullopt, nullopt, false, "bbb"},  // without case by default
      {kTwoChars, "\xA1\xB0", "x", nullopt, nullopt, true, kTwoChars},
      {"\xB0\x61" "a", "a", "x", nullopt, nullopt, false, "\xB0\x61x"},
      {"-i {v} -y {o} {v}", "{v}", "\"C:\\\xB0\xA1.mkv\"", 1, nullopt, true,
       "-i \"C:\\\xB0\xA1.mkv\" -y {o} \"C:\\\xB0\xA1.mkv\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " / " << c.oldText << " -> " << c.newText);
    EXPECT_EQ(replaceSubtext(c.text, c.oldText, c.newText, c.start, c.count, c.caseSensitive), c.expected);
  }
}

// A leading separator gives an empty first element, and consecutive ones give an empty element
// between. maxCount 2 on 'a,b,c' stops after 'b' and drops 'c'. The GBK cases split at a two-byte
// separator and keep a trail byte 0x7C whole rather than cutting there.
TEST(SplitText, CutsAtEverySeparator) {
  using Parts = std::vector<std::string>;
  struct Case {
    std::string_view text, separator;
    std::optional<int> maxCount;
    Parts expected;
  };
  const Case cases[] = {
      {"a,b,,c", ",", nullopt, {"a", "b", "", "c"}},
      {"a,b,", ",", nullopt, {"a", "b"}},
      {",a", ",", nullopt, {"", "a"}},
      {",", ",", nullopt, {""}},
      {"abc", ",", nullopt, {"abc"}},
      {"", ",", nullopt, {}},
      {"a,b", "", nullopt, {"a,b"}},
      {"a,b,c", ",", 2, {"a", "b"}},
      {"a,b,c", ",", 3, {"a", "b", "c"}},
      {"a,b,c", ",", 9, {"a", "b", "c"}},
      {"a,b,c", ",", 0, {}},
      {"a,b,c", ",", -1, {}},
      {"a||b", "|", nullopt, {"a", "", "b"}},
      {"a::b::", "::", nullopt, {"a", "b"}},
      {"0 \xCC\xED\xBC\xD3|1 \xB5\xA5|", "|", nullopt, {"0 \xCC\xED\xBC\xD3", "1 \xB5\xA5"}},
      {"a\xA3\xAC" "b", "\xA3\xAC", nullopt, {"a", "b"}},
      {kTwoChars, "\xA1\xB0", nullopt, {std::string(kTwoChars)}},
      {"\xB0\x7C" "a", "|", nullopt, {"\xB0\x7C" "a"}},  // 0x7C here is a trail byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.separator << " max " << c.maxCount.value_or(-99));
    EXPECT_EQ(splitText(c.text, c.separator, c.maxCount), c.expected);
  }
  // With only a text given, the default separator ',' and no limit apply.
  EXPECT_EQ(splitText("x,y"), (Parts{"x", "y"}));
}

}  // namespace
}  // namespace text
