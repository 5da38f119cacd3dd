// The embedded window templates, read the way the frame reads them at start
// and compared with the window tables.
#include <gtest/gtest.h>

#include "app/layouts/layout_tables.h"
#include "app/layouts/layouts_test_support.h"

namespace rt {
namespace {

namespace lt = layout_tables;
using namespace layout_test;

// The property holding a kind's caption or content, and its font.
int textIndex(Kind k) {
  // Kinds with no caption or content return -1, which the row test reads as nothing to compare.
  switch (k) {
    case Kind::Label: return label::Caption;
    case Kind::Button: return button::Caption;
    case Kind::CheckBox: return check::Caption;
    case Kind::EditBox: return edit::Content;
    case Kind::ComboBox: return combo::Content;
    case Kind::GroupBox: return group::Caption;
    default: return -1;
  }
}

// Same kinds as textIndex; -1 likewise skips the font check.
int fontIndex(Kind k) {
  switch (k) {
    case Kind::Label: return label::Font;
    case Kind::Button: return button::Font;
    case Kind::CheckBox: return check::Font;
    case Kind::EditBox: return edit::Font;
    case Kind::ComboBox: return combo::Font;
    case Kind::GroupBox: return group::Font;
    default: return -1;
  }
}

// None means no stored font; the pixel sizes have weight 400, charset 134 and only a negative
// height; any other value takes the Verdana 16 bold branch with weight 700 and charset 0.
FontValue expectedFont(lt::Font f) {
  if (f == lt::Font::None) return std::nullopt;
  LogFont font;
  font.weight = 400;
  font.charSet = 134;
  switch (f) {
    case lt::Font::Px14: font.height = -14; break;
    case lt::Font::Px19: font.height = -19; break;
    case lt::Font::Px21: font.height = -21; break;
    default:
      font.height = -16;
      font.weight = 700;
      font.charSet = 0;
      std::string("Verdana").copy(font.faceName, 7);
      break;
  }
  return font;
}

// Example: "VT" gives Visible|TabStop, "V" only Visible, and "-" gives 0.
uint32_t expectedFlags(std::string_view f) {
  return (f.find('V') != f.npos ? unit_flag::Visible : 0) |
         (f.find('T') != f.npos ? unit_flag::TabStop : 0);
}

// A drop target's handler is bound to event 3; every other kind binds to event 0.
int32_t eventIndex(Kind k) { return k == Kind::DropTarget ? 3 : 0; }

// Unit 0 is the window itself, so each window holds one more unit than its table has rows; the
// main window's 76 means 75 rows.
TEST(Layouts, BlockHoldsTheFourWindowsInOrder) {
  ASSERT_EQ(block().windows.size(), 4u);
  const auto tables = lt::windows();
  for (size_t i = 0; i < tables.size(); ++i) {
    SCOPED_TRACE(tables[i].name);
    const WindowTemplate& w = block().windows[i];
    EXPECT_EQ(w.id, tables[i].id);
    EXPECT_TRUE(isClassId(w.classId));
    ASSERT_EQ(w.units.size(), tables[i].units.size() + 1);
    EXPECT_EQ(w.units[0].id, 0x06010000u);
    EXPECT_EQ(w.units[0].type, static_cast<uint32_t>(Kind::Window));
  }
  EXPECT_EQ(block().windows[0].units.size(), 76u);
}

// Each table row is compared with the template unit one position further on, so the rows must be
// listed in template order.
TEST(Layouts, EveryComponentMatchesItsTableRow) {
  const auto handlers = handlerOffsets();
  for (const lt::Window& table : lt::windows()) {
    const WindowTemplate* w = findWindow(table.id);
    ASSERT_NE(w, nullptr) << table.name;
    for (size_t i = 0; i < table.units.size(); ++i) {
      const lt::Unit& row = table.units[i];
      SCOPED_TRACE(std::string(table.name) + "." + row.name);
      const UnitRecord& u = w->units[i + 1];  // template order
      EXPECT_EQ(u.id, row.id);
      EXPECT_EQ(u.type, static_cast<uint32_t>(row.kind));
      EXPECT_EQ(u.name, row.templateName);
      EXPECT_EQ(u.parent, row.parent);
      EXPECT_EQ((std::array{u.left, u.top, u.width, u.height}),
                (std::array{row.rect[0], row.rect[1], row.rect[2], row.rect[3]}));
      EXPECT_EQ(u.flags, expectedFlags(row.flags));
      EXPECT_EQ(u.link, 0u);
      EXPECT_EQ(u.cursor.size(), 4u);

      std::vector<EventBinding> events;
      // handlers.at throws if the handler name is not in the handlers file.
      if (row.handler) events.push_back({eventIndex(row.kind), handlers.at(row.handler)});
      EXPECT_EQ(u.events, events);

      // A group box holds exactly the units that name it, in template order.
      std::vector<Id> children;
      // Scanning the whole table keeps the children in row order, which is template order.
      for (const lt::Unit& other : table.units) {
        if (other.parent == row.id) children.push_back(other.id);
      }
      EXPECT_EQ(u.children, children);

      const PropertyBag bag = propertiesOf(u);
      const PropertyBag defaults = defaultProperties(*findKind(u.type));
      // The marker is compared by address, so a row must use kHelpTextMarker itself for its text
      // to be skipped; a null text means the kind's default from defaultProperties.
      if (int t = textIndex(row.kind); t >= 0 && row.text != lt::kHelpTextMarker) {
        EXPECT_EQ(textOf(bag, t), row.text ? std::string(row.text) : textOf(defaults, t));
      }
      if (int f = fontIndex(row.kind); f >= 0) {
        EXPECT_EQ(fontOf(bag, f), expectedFont(row.font));
      }
    }
  }
}

// The window's own unit must match its size, be visible, bind the creation event 0 and then the
// close event 12 in that order, and hold its stored options; only the border style and stored27
// vary between windows.
TEST(Layouts, WindowsHaveTheirCaptionSizeAndOptions) {
  const auto handlers = handlerOffsets();
  for (const lt::Window& table : lt::windows()) {
    SCOPED_TRACE(table.name);
    const UnitRecord* self = findUnit(table.id, 0x06010000);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->width, table.width);
    EXPECT_EQ(self->height, table.height);
    EXPECT_TRUE(self->visible());
    std::vector<EventBinding> events;
    if (table.handler) events.push_back({0, handlers.at(table.handler)});
    if (table.closeHandler) events.push_back({12, handlers.at(table.closeHandler)});
    EXPECT_EQ(self->events, events);

    const PropertyBag p = propertiesOf(*self);
    EXPECT_EQ(textOf(p, window::Caption), table.caption);
    const std::pair<int, int32_t> values[] = {
        {window::BorderStyle, table.borderStyle}, {window::ControlBox, 1},
        {window::MinButton, 1}, {window::MaxButton, 0}, {window::WindowState, 1},
        {window::Movable, 1}, {window::ShowInTaskbar, 1}, {window::AlwaysOnTop, 0},
        {window::BackColor, static_cast<int32_t>(kDefaultColour)},
        {window::MusicPlayCount, 0}, {window::Stored21, 0}, {window::Stored22, 1},
        {window::Stored23, 0}, {window::Stored25, 0}, {window::Stored27, table.stored27},
        {window::Stored28, 0}, {window::Stored30, 0},
    };
    for (auto [index, value] : values) EXPECT_EQ(intOf(p, index), value) << "property " << index;
    for (int index :
         {window::BackPicture, window::BackMusic, window::HelpFile, window::ClassName}) {
      EXPECT_EQ(textOf(p, index), "") << "property " << index;
    }
    // Only the main window (0x52010001) carries an icon; the others store an empty string.
    EXPECT_EQ(textOf(p, window::Icon).empty(), table.id != 0x52010001u);
  }
}

}  // namespace
}  // namespace rt
