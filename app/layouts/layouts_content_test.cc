// Attributes of the embedded windows beyond the table rows: values checked
// straight from the window tables, each kind's conventions, the components
// that start hidden, and the pictures.
#include <gtest/gtest.h>

#include "vocabulary/image/picture.h"
#include "app/layouts/layouts_test_support.h"

namespace rt {
namespace {

using namespace layout_test;

// Ids of the four windows in the template block; kMain is the window whose units the single-window
// checks below look up.
constexpr Id kMain = 0x52010001, kReminder = 0x52010a35, kDownload = 0x52010a70, kRunProgress = 0x52010b00;
// Every window's first unit has this id and is the window itself (kind Window), so looking it up
// gives the window's own caption, size and options.
constexpr Id kSelf = 0x06010000;

// Checks values read straight from the templates rather than through layout_tables rows: the run
// button's rectangle and caption, the job combo's font and empty list, the track combos' items,
// the track title edits, and each window's caption and size.
TEST(Layouts, ValuesStraightFromTheWindowTables) {
  const UnitRecord* run = findUnit(kMain, 0x1601001b);
  ASSERT_NE(run, nullptr);
  // The extra parentheses keep the commas inside std::array from splitting the macro arguments,
  // and comparing whole arrays reports all four coordinates on a mismatch.
  EXPECT_EQ((std::array{run->left, run->top, run->width, run->height}),
            (std::array{680, 525, 80, 30}));
  EXPECT_EQ(textOf(propertiesOf(*run), button::Caption), "运行");

  const PropertyBag job = propertiesOf(kMain, 0x16010032);
  ASSERT_TRUE(fontOf(job, combo::Font).has_value());
  // A negative height is a character height, as in expectedFont, so -21 is the same size as
  // lt::Font::Px21.
  EXPECT_EQ(fontOf(job, combo::Font)->height, -21);
  EXPECT_EQ(intOf(job, combo::MaxLength), 0);
  // Items is stored as an ItemList; std::get throws if the bag holds another type at that index.
  EXPECT_TRUE(std::get<ItemList>(job.at(combo::Items)).empty());

  // The audio combos share one list and the subtitle combos another with a fourth entry; each
  // allows six characters and starts with no selection (-1).
  const ItemList audio = {"eng", "chi", "chi"}, subtitle = {"eng", "chi", "chi", "chi"};
  const std::pair<Id, ItemList> lists[] = {
      {0x16010903, audio}, {0x1601090b, audio}, {0x16010907, subtitle}, {0x1601090f, subtitle}};
  for (const auto& [id, items] : lists) {
    SCOPED_TRACE(id);
    const PropertyBag p = propertiesOf(kMain, id);
    EXPECT_EQ(std::get<ItemList>(p.at(combo::Items)), items);
    EXPECT_EQ(intOf(p, combo::MaxLength), 6);
    EXPECT_EQ(intOf(p, combo::CurrentIndex), -1);
  }

  // The stored content includes the double quotes themselves, so the expected strings keep them
  // escaped.
  const std::pair<Id, const char*> titles[] = {{0x16010905, "\"英语\""},
                                                {0x16010909, "\"英语\""},
                                                {0x1601090d, "\"国语\""},
                                                {0x16010911, "\"国语\""}};
  for (const auto& [id, content] : titles) {
    EXPECT_EQ(textOf(propertiesOf(kMain, id), edit::Content), content);
  }

  struct WindowCase {
    Id id;
    const char* caption;
    int width, height;
  };
  constexpr WindowCase windows[] = {
      {kMain, "Muxbrisk v1.0", 814, 602},
      {kReminder, "更新", 260, 180},
      {kDownload, "更新下载器", 300, 241},
      {kRunProgress, "运行进度", 360, 190},
  };
  for (const WindowCase& c : windows) {
    const UnitRecord* self = findUnit(c.id, kSelf);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(textOf(propertiesOf(*self), window::Caption), c.caption);
    EXPECT_EQ(self->width, c.width);
    EXPECT_EQ(self->height, c.height);
  }
}

// Walks every unit of every window and checks the fixed values each kind always stores; kinds
// without a case are not checked.
TEST(Layouts, EachKindFollowsItsConventions) {
  for (const WindowTemplate& w : block().windows) {
    for (const UnitRecord& u : w.units) {
      SCOPED_TRACE(u.id);
      const PropertyBag p = propertiesOf(u);
      // u.type holds the raw kind number; the cast lets the switch use the Kind names.
      switch (static_cast<Kind>(u.type)) {
        case Kind::CheckBox:
          EXPECT_EQ(intOf(p, check::Flat), 1);
          EXPECT_EQ(intOf(p, check::PushLike), 0);
          EXPECT_EQ(intOf(p, check::TextOnLeft), 0);
          EXPECT_EQ(intOf(p, check::HorizontalAlign), 1);
          EXPECT_EQ(intOf(p, check::VerticalAlign), 1);
          EXPECT_EQ(intOf(p, check::Checked), 0);
          break;
        case Kind::Button:
          EXPECT_EQ(intOf(p, button::ButtonType), 0);
          EXPECT_EQ(intOf(p, button::HorizontalAlign), 1);
          EXPECT_EQ(intOf(p, button::VerticalAlign), 1);
          break;
        case Kind::ComboBox:
          EXPECT_EQ(intOf(p, combo::ComboType), 1);
          EXPECT_EQ(intOf(p, combo::Sorted), 0);
          EXPECT_EQ(intOf(p, combo::ItemHeightDelta), 1);
          EXPECT_EQ(intOf(p, combo::CurrentIndex), -1);
          EXPECT_EQ(intOf(p, combo::TextColor), 0x000000);
          EXPECT_EQ(intOf(p, combo::BackColor), 0xFFFFFF);
          break;
        case Kind::GroupBox:
        case Kind::CommonDlg:
          // These kinds store no property bytes at all.
          EXPECT_TRUE(u.propertyData.empty());
          break;
        case Kind::DropTarget:
          EXPECT_FALSE(u.visible());
          EXPECT_EQ(u.width, 20);
          EXPECT_EQ(u.height, 20);
          // Checks every index from AcceptText to AcceptFiles inclusive, which relies on the drop
          // properties being numbered consecutively.
          for (int i = drop::AcceptText; i <= drop::AcceptFiles; ++i) EXPECT_EQ(intOf(p, i), 0);
          break;
        default:
          break;
      }
    }
  }
}

// Seven edit boxes, each with its expected border style, multi-line flag, scroll bars, input mode
// and colours; every one also keeps hide-selection on and no length limit.
TEST(Layouts, EditBoxesHaveTheirBordersModesAndColours) {
  struct Case {
    Id id;
    int border, multiLine, scrollBars, inputMode;
    uint32_t text, back;
  };
  // Colours are stored with red in the low byte, so 0xFF0000 is blue, #0000FF in the usual
  // notation, as the first row's comment shows.
  constexpr Case cases[] = {
      {0x1601003e, 0, 1, 2, 1, 0xFF0000, 0xF4F4EC},  // templateView: #0000FF on #ECF4F4
      {0x16010033, 5, 1, 2, 0, 0x000000, 0xFFFFFF},  // commandEdit
      {0x16010a1b, 4, 1, 2, 1, 0x000000, 0xFFFFFF},  // helpTextEdit
      {0x16010030, 1, 0, 0, 0, 0x000000, 0xFFFFFF},  // videoPathEdit
      {0x1601008f, 1, 0, 0, 0, 0x000000, 0xFFFFFF},  // subtitle2DirEdit
      {0x16010905, 1, 0, 0, 0, 0x000000, 0xFFFFFF},  // audio1TitleEdit
      {0x16010a52, 1, 0, 0, 0, 0x000000, 0xFFFFFF},  // currentVersionEdit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const PropertyBag p = propertiesOf(kMain, c.id);
    EXPECT_EQ(intOf(p, edit::BorderStyle), c.border);
    EXPECT_EQ(intOf(p, edit::MultiLine), c.multiLine);
    EXPECT_EQ(intOf(p, edit::ScrollBars), c.scrollBars);
    EXPECT_EQ(intOf(p, edit::InputMode), c.inputMode);
    // Colours are read as int32 and compared as unsigned values against the table.
    EXPECT_EQ(static_cast<uint32_t>(intOf(p, edit::TextColor)), c.text);
    EXPECT_EQ(static_cast<uint32_t>(intOf(p, edit::BackColor)), c.back);
    EXPECT_EQ(intOf(p, edit::HideSelection), 1);
    EXPECT_EQ(intOf(p, edit::MaxLength), 0);
  }
}

TEST(Layouts, LabelsHaveTheirColoursAndStoredOption) {
  for (const WindowTemplate& w : block().windows) {
    for (const UnitRecord& u : w.units) {
      if (u.type != static_cast<uint32_t>(Kind::Label)) continue;
      SCOPED_TRACE(u.id);
      const PropertyBag p = propertiesOf(u);
      // The progress windows' labels are written as the window runs.
      if (w.id == kDownload || w.id == kRunProgress) {
        EXPECT_TRUE(u.propertyData.empty());
        EXPECT_EQ(textOf(p, label::Caption), "标签");
        continue;
      }
      // A label whose caption starts with a brace is a placeholder hint: green 0x008000 on white;
      // any other label is black on kDefaultColour.
      const bool hint = textOf(p, label::Caption).starts_with("{");
      EXPECT_EQ(static_cast<uint32_t>(intOf(p, label::TextColor)), hint ? 0x008000u : 0u);
      EXPECT_EQ(static_cast<uint32_t>(intOf(p, label::BackColor)),
                hint ? 0xFFFFFFu : kDefaultColour);
      // Property 24 is the stored label option: 1 on every label except the unit 0x16010a4d.
      EXPECT_EQ(intOf(p, 24), u.id == 0x16010a4d ? 0 : 1);
    }
  }
}

// The placeholder hint labels and the boxes that only store text start hidden; the hidden version
// box still carries the text 1.0.
TEST(Layouts, TextStoresAndHintsStartHidden) {
  const Id hidden[] = {
      // the fifteen placeholder hint labels
      0x1601095e, 0x16010a10, 0x1601096e, 0x1601096d, 0x1601096c, 0x1601096b, 0x1601096a,
      0x16010968, 0x16010967, 0x16010966, 0x16010963, 0x16010962, 0x16010961, 0x16010960,
      0x1601095f,
      // the six directory boxes and the version box
      0x1601008f, 0x1601008d, 0x16010024, 0x16010025, 0x16010026, 0x16010027, 0x16010a52,
  };
  for (Id id : hidden) {
    const UnitRecord* u = findUnit(kMain, id);
    // ASSERT stops the test at the first missing unit, since u is dereferenced just below.
    ASSERT_NE(u, nullptr) << id;
    EXPECT_FALSE(u->visible()) << id;
  }
  EXPECT_EQ(textOf(propertiesOf(kMain, 0x16010a52), edit::Content), "1.0");
}

// Each progress window pairs a timer with a bar: the download timer's interval is 100 and the run
// timer's 200, and both bars have border style 3 and run from 0 to 100 starting at 0.
TEST(Layouts, ProgressWindowsTimersAndBars) {
  struct Case {
    Id window, timer, bar;
    int interval;
  };
  for (const Case& c : {Case{kDownload, 0x16010a72, 0x16010a73, 100}, Case{kRunProgress, 0x16010b02, 0x16010b04, 200}}) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(intOf(propertiesOf(c.window, c.timer), timer::Interval), c.interval);
    const PropertyBag bar = propertiesOf(c.window, c.bar);
    EXPECT_EQ(intOf(bar, processbar::BorderStyle), 3);
    EXPECT_EQ(intOf(bar, processbar::Minimum), 0);
    EXPECT_EQ(intOf(bar, processbar::Maximum), 100);
    EXPECT_EQ(intOf(bar, processbar::Position), 0);
  }
}

// ASSERT_TRUE here returns only from this helper, so a picture that does not decode fails the test
// but lets the caller's remaining checks run.
void expectPicture(const std::string& bytes, int width, int height) {
  auto image = decodePicture(bytes);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
}

// Matches the eight-byte PNG signature at the start of the bytes.
bool isPng(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

TEST(Layouts, PicturesDecodeToTheirSizes) {
  const PropertyBag help = propertiesOf(kMain, 0x16010a1f);
  EXPECT_EQ(intOf(help, picbtn::ButtonType), 0);
  // The help button (type 0) has a 40x40 PNG in each of its first three slots and none in the
  // fourth.
  for (int i : {picbtn::Picture0, picbtn::Picture1, picbtn::Picture2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(isPng(textOf(help, i)));
    expectPicture(textOf(help, i), 40, 40);
  }
  EXPECT_EQ(textOf(help, picbtn::Picture3), "");

  const PropertyBag toggle = propertiesOf(kMain, 0x16010921);
  // The toggle (type 1) uses slots 0 and 2 for its 60x30 pictures and leaves 1 and 3 empty.
  EXPECT_EQ(intOf(toggle, picbtn::ButtonType), 1);
  for (int i : {picbtn::Picture0, picbtn::Picture2}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(isPng(textOf(toggle, i)));
    expectPicture(textOf(toggle, i), 60, 30);
  }
  EXPECT_EQ(textOf(toggle, picbtn::Picture1), "");
  EXPECT_EQ(textOf(toggle, picbtn::Picture3), "");
  for (const PropertyBag* p : {&help, &toggle}) {
    EXPECT_EQ(static_cast<uint32_t>(intOf(*p, picbtn::TransparentColor)), kDefaultColour);
  }

  // One 128x128 32-bit entry, stored as PNG inside the ICO container.
  const std::string icon = textOf(propertiesOf(kMain, kSelf), window::Icon);
  // 22 bytes are the 6-byte ICO header plus one 16-byte directory entry, the furthest the reads
  // below index into.
  ASSERT_GE(icon.size(), 22u);
  // ICO header as little-endian 16-bit words: reserved 0, type 1 (icon), one image.
  EXPECT_EQ(icon.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
  // The entry's width and height bytes, then its bit count at byte 12.
  EXPECT_EQ(static_cast<uint8_t>(icon[6]), 128);
  EXPECT_EQ(static_cast<uint8_t>(icon[7]), 128);
  EXPECT_EQ(static_cast<uint8_t>(icon[12]), 32);
  // Bytes 18 to 21 are the entry's image offset, little-endian; the top byte is widened to
  // uint32_t before the 24-bit shift so it cannot reach an int's sign bit. Bytes 16 00 00 00 would
  // give 22, the image right after the directory.
  const uint32_t offset = static_cast<uint8_t>(icon[18]) | static_cast<uint8_t>(icon[19]) << 8 |
                          static_cast<uint8_t>(icon[20]) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(icon[21])) << 24;
  ASSERT_LT(offset, icon.size());
  EXPECT_TRUE(isPng(std::string_view(icon).substr(offset)));
  // The whole ICO must also decode to 128x128, not just the PNG inside it.
  expectPicture(icon, 128, 128);
}

}  // namespace
}  // namespace rt
