// The help text of helpTextEdit, line by line.
#include <gtest/gtest.h>

#include "app/layouts/layouts_test_support.h"

namespace rt {
namespace {

using namespace layout_test;

// clang-format off
constexpr std::string_view kLines[] = {
    "",
    "                                  帮助",
    "",
    "一、关于配置文件",
    "",
    "①、[项目]",
    "",
    "    name = 命令的标题，【例：0 a|1 b|2 c|3 d】，0 a是第一条、1 b是第二条....如此类推（前面加数字只是为了好区分）；“|”是分割符",
    "",
    "",
    "②、[方案] （注：不想设置可以全打开，都填ABCDEF就行）",
    "",
    "    0 = AB   第一条命令需要的素材",
    "    1 = AC   第二条命令需要的素材",
    "    n = ABCD 第 n 条命令需要的素材",
    "",
    "    A = 视频输入；B = 封面；C = 音轨1；D = 音轨2；E = 字幕1；F = 字幕2",
    "    ",
    "",
    "③、[命令] （FFmep的命令，自由发挥，可以看里面的例子）",
    "",
    "    0 = 第一条命令",
    "    1 = 第二条命令",
    "",
    "",
    "",
    "",
    "",
    "二、关于变量  （注：变量取英语首字母）",
    "",
    "    {v} = 视频输入",
    "",
    "    {o} = 视频输出",
    "",
    "     【路径来自视频输入路径并添加 _out结尾(原格式)】",
    "      本变量可以不使用，命令直接使用绝对路径即可！",
    "      例：MKV转MP4的命令",
    "      {0}所在位置可以直接用 D:\\output.mp4",
    "",
    "    {c} = 封面图片",
    "",
    "    {a1} = 音轨1",
    "",
    "    {a2} = 音轨2",
    "",
    "    {s1} = 字幕1",
    "",
    "    {s2} = 字幕2",
    "",
    "    {al1} = 音轨1语言",
    "",
    "    {al2} = 音轨2语言",
    "",
    "    {at1} = 音轨1标题",
    "",
    "    {at2} = 音轨2标题",
    "",
    "    {sl1} = 字幕1语言",
    "",
    "    {sl2} = 字幕2语言",
    "",
    "    {st1} = 字幕1标题",
    "",
    "    {st2} = 字幕2标题",
    "",
    "",
    "",
    "",
    "",
    "三、注意事项",
    "",
    "    路径有空格或特殊字符时会自动加上引号；",
    "    ",
    "    顺序不一样有可能把原视频的封面、音频或者字幕刷掉",
};
// clang-format on

std::vector<std::string> splitAtCrLf(const std::string& text) {
  // Splits at every CRLF. When the text ends in CRLF, the last line is empty, and npos used as the
  // length takes the rest of the text. For "a\r\n\r\nb" the result is "a", "", "b".
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

// The help text is read through two ids from layout_tables.cc: 0x52010001 for the main window and
// 0x16010a1b for helpTextEdit.
TEST(HelpText, HoldsTheQuotedLinesThenTheSignature) {
  const std::string text = textOf(propertiesOf(0x52010001, 0x16010a1b), edit::Content);
  // Equal counts of LF and CR are a cheap check that the lines are joined with CRLF, so splitting
  // at CRLF leaves no stray LF.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            std::count(text.begin(), text.end(), '\r'));
  const std::vector<std::string> lines = splitAtCrLf(text);
  static_assert(std::size(kLines) == 74);
  // Eighty-five lines in all: the 74 quoted ones, five blanks, the two signature lines and four
  // trailing blanks.
  ASSERT_EQ(lines.size(), 74u + 5 + 2 + 4);
  for (size_t i = 0; i < 74; ++i) EXPECT_EQ(lines[i], kLines[i]) << "line " << i + 1;
  EXPECT_EQ(lines[17], "    ");
  EXPECT_EQ(lines[72], "    ");
  for (size_t i = 74; i < 79; ++i) EXPECT_EQ(lines[i], "") << "line " << i + 1;
  for (size_t i = 81; i < 85; ++i) EXPECT_EQ(lines[i], "") << "line " << i + 1;

  // The signature: blanks, then the name and the date, ending in one column.
  const std::string& name = lines[79];
  const std::string& date = lines[80];
  ASSERT_TRUE(name.ends_with("Muxbrisk"));
  ASSERT_TRUE(date.ends_with("2022.05"));
  EXPECT_EQ(name.size(), date.size());
  // Both signature lines are blanks followed by one word, 8 bytes long on the first line and 7 on
  // the second.
  EXPECT_EQ(name.find_first_not_of(' '), name.size() - 8);
  EXPECT_EQ(date.find_first_not_of(' '), date.size() - 7);
  // Right-aligned under the centred title line "帮助" (34 blanks): the
  // signature ends at the far edge of the line the title is centred on.
  EXPECT_EQ(name.size(), 2 * (lines[1].size() - 2));
}

}  // namespace
}  // namespace rt
