// Line breaks of label text, over a font where a CJK character is 12 pixels
// wide and any other character 6.
#include "ui/fltk/label_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ui::fltk {
namespace {

std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

double fixedWidths(std::string_view text) {
  double w = 0;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    w += n >= 3 ? 12 : 6;
    i += n;
  }
  return w;
}

struct Case {
  const char8_t* text;
  int width;
  std::vector<const char8_t*> lines;
};

const Case kCases[] = {
    // The download window's labels: the number goes onto the second line.
    {u8"文件大小：8388608", 100, {u8"文件大小：", u8"8388608"}},
    {u8"下载速度：204800", 100, {u8"下载速度：204800"}},
    {u8"下载速度：204800", 90, {u8"下载速度：", u8"204800"}},
    // Between any two ideographs.
    {u8"更新下载器", 36, {u8"更新下", u8"载器"}},
    // A closing mark stays with the character before it, an opening mark
    // with the one after it; ASCII marks as well.
    {u8"一二三四：5", 48, {u8"一二三", u8"四：5"}},
    {u8"一二（三）", 36, {u8"一二", u8"（三）"}},
    {u8"中文文,", 36, {u8"中文", u8"文,"}},
    {u8"一。二", 24, {u8"一。", u8"二"}},
    // Latin text breaks at blanks only; the blanks at a break go.
    {u8"hello world foo", 66, {u8"hello world", u8"foo"}},
    {u8"ab   cd", 18, {u8"ab", u8"cd"}},
    {u8"a abcdefgh", 54, {u8"a", u8"abcdefgh"}},
    {u8"ab  ", 12, {u8"ab"}},
    {u8"  ab", 100, {u8"  ab"}},
    // Latin and CJK side by side break between them.
    {u8"下载ffmpeg文件", 60, {u8"下载ffmpeg", u8"文件"}},
    // A word wider than the line breaks inside; a line always holds one
    // character.
    {u8"abcdefghij", 30, {u8"abcde", u8"fghij"}},
    {u8"x abcdefghij", 30, {u8"x", u8"abcde", u8"fghij"}},
    {u8"中文", 5, {u8"中", u8"文"}},
    // Explicit line breaks stay, empty lines too.
    {u8"第一行\n\n第二行", 100, {u8"第一行", u8"", u8"第二行"}},
    {u8"", 100, {u8""}},
};

TEST(LabelLines, BreakAsWindowsWordBreakingDoes) {
  for (const Case& c : kCases) {
    std::string text = utf8(c.text);
    SCOPED_TRACE(text + " in " + std::to_string(c.width));
    std::vector<std::string> expected;
    for (const char8_t* line : c.lines) expected.push_back(utf8(line));
    EXPECT_EQ(breakLabelLines(text, c.width, fixedWidths), expected);
  }
}

TEST(LabelLines, WidthsCountInWholePixels) {
  // 100.9 pixels fit in 100, as they are drawn.
  auto wide = [](std::string_view t) { return t.size() * 100.9 / 11; };
  EXPECT_EQ(breakLabelLines("aaaaa aaaaa", 100, wide), std::vector<std::string>{"aaaaa aaaaa"});
  EXPECT_EQ(breakLabelLines("aaaaa aaaaa", 99, wide), (std::vector<std::string>{"aaaaa", "aaaaa"}));
}

TEST(LabelLines, LongTextsAreMeasuredOnce) {
  // Drawing a long label measures each part of it once, not every line
  // again for each character added.
  std::string text;
  for (int i = 0; i < 500; ++i) text += utf8(i % 7 == 6 ? u8"，abc def " : u8"中");
  size_t measured = 0;
  auto counting = [&](std::string_view t) {
    measured += t.size();
    return fixedWidths(t);
  };
  std::vector<std::string> lines = breakLabelLines(text, 100, counting);
  EXPECT_GT(lines.size(), 50u);
  EXPECT_LE(measured, 3 * text.size());
}

TEST(LabelLines, BytesThatAreNoUtf8PassThrough) {
  EXPECT_EQ(breakLabelLines("\xff" "ab", 100, fixedWidths), std::vector<std::string>{"\xff" "ab"});
  EXPECT_EQ(breakLabelLines("ab\xe4", 6, fixedWidths), (std::vector<std::string>{"a", "b", "\xe4"}));
}

}  // namespace
}  // namespace ui::fltk
