/*
 * Tests the layout compiler with an in-memory file reader and a fixed handler table. One full
 * layout is compiled and its records and decoded property data are checked field by field; a table
 * of single mistakes must each fail with an error on the appended lines; and parseHandlers is
 * checked for offsets and rejected inputs. Every layout appends lines to kWindow, which defines
 * two fonts and a window with its own properties.
 */
#include "tools/layoutc/layout_compiler.h"

#include <gtest/gtest.h>

#include "vocabulary/property.h"

namespace layoutc {
namespace {

// Offsets as the compiler stores them: onClick is 1, so a clicked binding reads {0, 1}.
const HandlerTable kHandlers = {{"onCreated", 0}, {"onClick", 1}, {"onDrop", 2}};

// Layout sources are UTF-8, while plain literals here are GBK (as every text
// inside the system): sources are written as u8 literals.
std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// Files the layouts under test may reference.
std::optional<std::string> fakeFiles(const std::filesystem::path& p) {
  // The length 9 keeps the embedded zero byte, so the check proves binary bytes pass through
  // whole.
  if (p == std::filesystem::path("dir/pic.png")) return std::string("\x89PNG\0data", 9);
  // Ends with a newline and holds an empty line, exercising textFile's line-end handling.
  if (p == std::filesystem::path("dir/text.txt")) return utf8(u8"one\n\n  二\n");
  return std::nullopt;
}

constexpr std::u8string_view kWindow = u8R"(
font small height -14 weight 400 charset 134
font bold  height -16 weight 700 charset 0 face "Verdana"
window w 0x52010001
  class     0x19010008
  rect      0 0 300 200
  flags     V
  Caption   "标题"
  Icon      file "pic.png"
  event     created onCreated
)";

// Decodes propertyData back into a bag using the kind named by the record's type.
rt::PropertyBag properties(const rt::UnitRecord& u) {
  rt::PropertyBag bag;
  EXPECT_TRUE(rt::decodeProperties(*rt::findKind(u.type), u.propertyData, bag));
  return bag;
}

TEST(LayoutCompiler, BuildsUnitRecordsAndPropertyData) {
  LayoutCompiler c(kHandlers, fakeFiles);
  // The Button names its parent before the GroupBox is declared, proving parents resolve when the
  // window closes.
  const std::string source = utf8(kWindow) + utf8(u8R"(
unit ok Button 0x16010002   # listed before its group box
  name      "确定"
  parent    box
  rect      1 2 3 4
  flags     VT
  Caption   "A \"q\" \\ b"
  Font      bold
  event     clicked onClick
unit box GroupBox 0x16010001
  rect      5 6 7 8
  flags     V
  data      none
unit list ComboBox 0x16010003
  flags     -T
  cursor    0x7F00
  Items     "eng" "中文"
  BackColor #ECF4F4
  TextColor default
unit help EditBox 0x16010004
  Content   file "text.txt"
  Font      small
unit drop DropTarget 0x16010005
  event     FilesDropped onDrop
)");
  // Paths resolve against "dir", which matches the keys fakeFiles knows.
  ASSERT_TRUE(c.add(source, "test.layout", "dir")) << c.errors().front();
  ASSERT_EQ(c.block().windows.size(), 1u);
  const rt::WindowTemplate& w = c.block().windows[0];
  EXPECT_EQ(w.id, 0x52010001u);
  EXPECT_EQ(w.classId, 0x19010008u);
  // Five declared units plus the window's own unit.
  ASSERT_EQ(w.units.size(), 6u);

  const rt::UnitRecord& self = w.units[0];
  EXPECT_EQ(self.id, 0x06010000u);
  EXPECT_EQ(self.events, (std::vector<rt::EventBinding>{{0, 0}}));
  const rt::PropertyBag wp = properties(self);
  EXPECT_EQ(std::get<std::string>(wp[rt::window::Caption]), "标题");
  EXPECT_EQ(std::get<std::string>(wp[rt::window::Icon]), std::string("\x89PNG\0data", 9));

  const rt::UnitRecord& ok = w.units[1];
  EXPECT_EQ(ok.name, "确定");
  EXPECT_EQ(ok.parent, 0x16010001u);
  EXPECT_EQ((std::array{ok.left, ok.top, ok.width, ok.height}), (std::array{1, 2, 3, 4}));
  EXPECT_EQ(ok.flags, rt::unit_flag::Visible | rt::unit_flag::TabStop);
  // No cursor line, so the four zero bytes from startUnit remain.
  EXPECT_EQ(ok.cursor, std::string(4, '\0'));
  EXPECT_EQ(ok.events, (std::vector<rt::EventBinding>{{0, 1}}));
  const rt::PropertyBag bp = properties(ok);
  EXPECT_EQ(std::get<std::string>(bp[rt::button::Caption]), "A \"q\" \\ b");
  const rt::FontValue font = std::get<rt::FontValue>(bp[rt::button::Font]);
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->height, -16);
  EXPECT_EQ(font->weight, 700);
  EXPECT_EQ(font->charSet, 0);
  EXPECT_EQ(font->face(), "Verdana");

  const rt::UnitRecord& box = w.units[2];
  EXPECT_EQ(box.children, std::vector<rt::Id>{0x16010002});
  // "data none" leaves propertyData empty.
  EXPECT_TRUE(box.propertyData.empty());

  const rt::UnitRecord& list = w.units[3];
  EXPECT_EQ(list.flags, rt::unit_flag::TabStop);
  EXPECT_EQ(list.cursor, std::string("\x00\x7f\x00\x00", 4));
  const rt::PropertyBag lp = properties(list);
  EXPECT_EQ(std::get<rt::ItemList>(lp[rt::combo::Items]), (rt::ItemList{"eng", "中文"}));
  // #ECF4F4 stored with red in the low byte.
  EXPECT_EQ(std::get<int32_t>(lp[rt::combo::BackColor]), 0xF4F4EC);
  EXPECT_EQ(static_cast<uint32_t>(std::get<int32_t>(lp[rt::combo::TextColor])), 0xFF000000u);
  EXPECT_EQ(std::get<int32_t>(lp[rt::combo::CurrentIndex]), -1);  // untouched default

  const rt::PropertyBag ep = properties(w.units[4]);
  // Final newline dropped and each LF written as CR LF.
  EXPECT_EQ(std::get<std::string>(ep[rt::edit::Content]), "one\r\n\r\n  二");
  EXPECT_EQ(std::get<rt::FontValue>(ep[rt::edit::Font])->charSet, 134);

  // FilesDropped is index 3, onDrop offset 2.
  EXPECT_EQ(w.units[5].events, (std::vector<rt::EventBinding>{{3, 2}}));
}

TEST(LayoutCompiler, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* what;
    std::string lines;  // appended to the window above, starting at line 11
  };
  // Each case holds one mistake appended after the window.
  const Case cases[] = {
      {"handler not listed", "unit b Button 0x16010002\n  event clicked onNothing\n"},
      {"event the kind lacks", "unit b Label 0x16010002\n  event clicked onClick\n"},
      {"unknown property", "unit b Button 0x16010002\n  Colour 1\n"},
      {"unknown kind", "unit b Slider 0x16010002\n"},
      {"window id as unit id", "unit b Button 0x52010002\n"},
      {"unit id twice", "unit b Button 0x16010002\nunit c Button 0x16010002\n"},
      {"property twice", "unit b Button 0x16010002\n  Caption \"x\"\n  Caption \"y\"\n"},
      {"parent not a group box",
       "unit b Button 0x16010002\nunit c Button 0x16010003\n  parent b\n"},
      {"parent unknown", "unit b Button 0x16010002\n  parent nowhere\n"},
      {"data none with a property", "unit b Button 0x16010002\n  Caption \"x\"\n  data none\n"},
      {"bad colour", "unit b Label 0x16010002\n  TextColor #12345\n"},
      {"font not defined", "unit b Label 0x16010002\n  Font huge\n"},
      {"text outside GBK", "unit b Label 0x16010002\n  Caption \"\xF0\x9F\x98\x80\"\n"},
      {"text not UTF-8", "unit b Label 0x16010002\n  Caption \"\xC4\xE3\"\n"},
      {"unterminated text", "unit b Label 0x16010002\n  Caption \"abc\n"},
      {"missing file", "unit b PicBtn 0x16010002\n  Picture0 file \"nothing.png\"\n"},
      {"number expected", "unit b Timer 0x16010002\n  Interval soon\n"},
      {"unknown flag", "unit b Timer 0x16010002\n  flags VX\n"},
      {"face too long", "font f height 1 face \"" + std::string(32, 'x') + "\"\n"},
      {"window id twice", "window v 0x52010001\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LayoutCompiler compiler(kHandlers, fakeFiles);
    EXPECT_FALSE(compiler.add(utf8(kWindow) + c.lines, "t.layout", "dir"));
    ASSERT_FALSE(compiler.errors().empty());
    EXPECT_TRUE(compiler.errors().front().starts_with("t.layout:1")) << compiler.errors().front();
  }
}

TEST(LayoutCompiler, UnitBeforeAnyWindowIsAMistake) {
  LayoutCompiler c(kHandlers, fakeFiles);
  EXPECT_FALSE(c.add("unit b Button 0x16010002\n", "t.layout", "dir"));
  EXPECT_EQ(c.errors().front(), "t.layout:1: a unit needs a window above it");
}

TEST(Handlers, LineNumbersAreOffsets) {
  std::string error;
  // "onB\r\n" checks that a CR before the LF is accepted.
  auto table = parseHandlers("onA\nonB\r\nonC\n", error);
  ASSERT_TRUE(table.has_value()) << error;
  EXPECT_EQ(*table, (HandlerTable{{"onA", 0}, {"onB", 1}, {"onC", 2}}));
  // Rejected: empty input, a blank line, a duplicate name, and a name with a space.
  for (const char* bad : {"", "onA\n\nonB\n", "onA\nonA\n", "on A\n"}) {
    EXPECT_FALSE(parseHandlers(bad, error).has_value()) << bad;
  }
}

}  // namespace
}  // namespace layoutc
