/*
 * Table-driven tests of the kind vocabulary through its public functions: kind lookup by type
 * code, property specs, default bags, the clamps of normaliseWrite and LogFont::setFace. Each loop
 * names its case with SCOPED_TRACE, so a failure shows the kind, the property number and, where
 * given, the written value. The local kind() helper dereferences findKind, so it serves only kinds
 * the first test has shown to exist.
 */
#include <gtest/gtest.h>

#include "vocabulary/property.h"

namespace rt {
namespace {

// For each kind, the spec table must cover every number from 8 up to propertyCount minus 1 without
// gaps. The numbers just outside, 7 and propertyCount, must find nothing.
TEST(Kinds, EveryKindHasItsCodeCountsAndVersion) {
  struct Case {
    uint32_t code;
    std::string_view name;
    int propertyCount, highestVersion;
    bool raisesEvents;
  };
  constexpr Case cases[] = {
      {0x00010001, "window", 32, 6, true},     {0x00010005, "EditBox", 29, 2, true},
      {0x00010009, "GroupBox", 13, 1, true},   {0x0001000A, "Label", 29, 2, true},
      {0x0001000B, "Button", 14, 1, true},     {0x0001000C, "CheckBox", 21, 2, true},
      {0x0001000E, "ComboBox", 25, 3, true},   {0x00010013, "ProcessBar", 14, 1, true},
      {0x0001001F, "CommonDlg", 30, 1, false}, {0x00010020, "Timer", 9, 1, true},
      {0x0001002D, "PicBtn", 15, 1, true},     {0x00020001, "DropTarget", 12, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KindInfo* k = findKind(c.code);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(k->kind), c.code);
    EXPECT_EQ(k->name, c.name);
    EXPECT_EQ(k->propertyCount, c.propertyCount);
    EXPECT_EQ(k->highestVersion, c.highestVersion);
    EXPECT_EQ(k->raisesEvents, c.raisesEvents);
    // findProperty indexes own[index - 8] after checking only against propertyCount, so the
    // table's length must be exactly propertyCount minus 8.
    ASSERT_EQ(static_cast<int>(k->own.size()), c.propertyCount - 8);
    for (int i = 8; i < c.propertyCount; ++i) {
      const PropertySpec* p = findProperty(*k, i);
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(p->index, i);
      EXPECT_FALSE(p->name.empty());
    }
    EXPECT_EQ(findProperty(*k, 7), nullptr);
    EXPECT_EQ(findProperty(*k, c.propertyCount), nullptr);
  }
  // Codes next to known ones are not kinds.
  EXPECT_EQ(findKind(0x00010002), nullptr);
  EXPECT_EQ(findKind(0x00020002), nullptr);
  // The list of all kinds (the lookup and the layout compiler walk it) holds
  // exactly these, in this order.
  ASSERT_EQ(std::size(kAllKinds), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(static_cast<uint32_t>(kAllKinds[i]), cases[i].code) << cases[i].name;
}

// Dereferences without a check; use it only with a kind known to exist.
const KindInfo& kind(Kind k) { return *findKind(static_cast<uint32_t>(k)); }

// Spot checks of names and types across kinds. The type decides which alternative
// defaultProperties puts in the slot.
TEST(Kinds, NamesAndTypesOfTheOwnProperties) {
  struct Case {
    Kind kind;
    int index;
    std::string_view name;
    PropType type;
  };
  const Case cases[] = {
      {Kind::Window, 8, "Caption", PropType::Text},
      {Kind::Window, 10, "BackColor", PropType::ColourOrDefault},
      {Kind::Window, 18, "WindowState", PropType::Pick},
      {Kind::Window, 20, "Icon", PropType::Icon},
      {Kind::Window, 26, "ShowInTaskbar", PropType::Boolean},
      {Kind::Window, 29, "AlwaysOnTop", PropType::Boolean},
      {Kind::Window, 31, "ClassName", PropType::Text},
      {Kind::EditBox, 8, "Content", PropType::Text},
      {Kind::EditBox, 12, "Font", PropType::Font},
      {Kind::EditBox, 19, "PasswordChar", PropType::Text},
      {Kind::EditBox, 25, "SelectionLength", PropType::Integer},
      {Kind::Label, 15, "Font", PropType::Font},
      {Kind::Label, 18, "BackPicture", PropType::Picture},
      {Kind::Button, 10, "Caption", PropType::Text},
      {Kind::CheckBox, 18, "Checked", PropType::Boolean},
      {Kind::ComboBox, 19, "CurrentIndex", PropType::Integer},
      {Kind::ComboBox, 20, "Items", PropType::Items},
      {Kind::GroupBox, 9, "CaptionAlign", PropType::Pick},
      {Kind::ProcessBar, 13, "Position", PropType::Integer},
      {Kind::CommonDlg, 11, "Filter", PropType::Text},
      {Kind::Timer, 8, "Interval", PropType::Integer},
      {Kind::PicBtn, 14, "TransparentColor", PropType::ColourOrDefault},
      {Kind::DropTarget, 11, "AcceptFiles", PropType::Boolean},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind(c.kind).name) + " " + std::to_string(c.index));
    const PropertySpec* p = findProperty(kind(c.kind), c.index);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, c.name);
    EXPECT_EQ(p->type, c.type);
  }
}

TEST(Kinds, DefaultValues) {
  struct Case {
    Kind kind;
    int index;
    PropValue expected;
  };
  // This is 0xFF000000 as a signed value. The window, group box, label and picture button colour
  // defaults expected below all equal it, while the edit box's BackColor, also ColourOrDefault,
  // starts at 0xFFFFFF.
  const int32_t systemColour = static_cast<int32_t>(0xFF000000u);
  const Case cases[] = {
      {Kind::Label, 8, std::string("标签")},
      {Kind::Label, 9, 0},
      {Kind::Label, 11, 8},
      {Kind::Label, 12, 0x808080},
      {Kind::Label, 13, 0xFFFFFF},
      {Kind::Label, 14, 0x808080},
      {Kind::Label, 15, FontValue{}},
      {Kind::Label, 17, systemColour},
      {Kind::Label, 19, 1},
      {Kind::Label, 20, 0},
      {Kind::Label, 21, 0x808080},
      {Kind::Label, 22, 0xFFFFFF},
      {Kind::Label, 23, 0x808080},
      {Kind::Label, 24, 0},
      {Kind::Label, 25, 0},
      {Kind::Label, 26, 1},
      {Kind::EditBox, 8, std::string()},
      {Kind::EditBox, 9, 1},
      {Kind::EditBox, 10, 0x000000},
      {Kind::EditBox, 11, 0xFFFFFF},
      {Kind::EditBox, 12, FontValue{}},
      {Kind::EditBox, 13, 1},
      {Kind::EditBox, 14, 0},
      {Kind::EditBox, 15, 0},
      {Kind::EditBox, 19, std::string("*")},
      {Kind::Button, 9, 0},
      {Kind::Button, 11, 1},
      {Kind::Button, 12, 1},
      {Kind::ComboBox, 19, -1},
      {Kind::ComboBox, 20, ItemList{}},
      {Kind::GroupBox, 8, std::string()},
      {Kind::GroupBox, 11, systemColour},
      {Kind::ProcessBar, 8, 3},
      {Kind::ProcessBar, 11, 0},
      {Kind::ProcessBar, 12, 100},
      {Kind::ProcessBar, 13, 0},
      {Kind::CommonDlg, 8, 0},
      {Kind::CommonDlg, 9, std::string()},
      {Kind::CommonDlg, 15, 0},
      {Kind::CommonDlg, 16, 1},
      {Kind::CommonDlg, 17, 1},
      {Kind::CommonDlg, 18, 1},
      {Kind::CommonDlg, 19, 0},
      {Kind::PicBtn, 14, systemColour},
      {Kind::DropTarget, 8, 0},
      {Kind::DropTarget, 11, 0},
      {Kind::Window, 10, systemColour},
      {Kind::Window, 20, std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind(c.kind).name) + " " + std::to_string(c.index));
    // A fresh bag is built for each case. Its size must equal propertyCount, so the own numbers
    // index it directly.
    const PropertyBag bag = defaultProperties(kind(c.kind));
    ASSERT_EQ(static_cast<int>(bag.size()), kind(c.kind).propertyCount);
    EXPECT_EQ(bag[c.index], c.expected);
  }
}

TEST(Kinds, WrittenValuesAreBroughtIntoRange) {
  struct Case {
    Kind kind;
    int index;
    int32_t written, stored;
  };
  // Indexes below 8 change only through the common cases of normaliseWrite, since findProperty has
  // none there: Label 0 at -40000 becomes -32627, Button 2 at -1 becomes 0. Own values outside the
  // listed rules pass through, so ProcessBar 8 keeps 40000, ComboBox 19 keeps -7 and EditBox 14
  // keeps -1.
  constexpr Case cases[] = {
      {Kind::Label, 0, -40000, -32627},      {Kind::Label, 1, 40000, 32627},
      {Kind::Label, 0, -5, -5},              {Kind::Button, 2, -1, 0},
      {Kind::Button, 3, 70000, 32627},       {Kind::Button, 5, 7, 1},
      {Kind::Button, 6, -1, 1},              {Kind::CheckBox, 18, 2, 1},
      {Kind::CheckBox, 18, 0, 0},            {Kind::Window, 29, -3, 1},
      {Kind::DropTarget, 11, 99, 1},         {Kind::Timer, 8, -100, 0},
      {Kind::Timer, 8, 100, 100},            {Kind::GroupBox, 9, -1, 0},
      {Kind::GroupBox, 9, 7, 2},             {Kind::GroupBox, 9, 1, 1},
      {Kind::ProcessBar, 11, -5, 0},         {Kind::ProcessBar, 12, 40000, 32767},
      {Kind::ProcessBar, 13, 50, 50},        {Kind::ProcessBar, 8, 40000, 40000},
      {Kind::ComboBox, 19, -7, -7},          {Kind::EditBox, 14, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(kind(c.kind).name) + " " + std::to_string(c.index) + " " +
                 std::to_string(c.written));
    EXPECT_EQ(normaliseWrite(kind(c.kind), c.index, c.written), PropValue(c.stored));
  }
  // A non-integer value comes back unchanged, even at an own property's index.
  const PropValue text = std::string("abc");
  EXPECT_EQ(normaliseWrite(kind(Kind::EditBox), 8, text), text);
}

TEST(Kinds, FontFaceNames) {
  struct Case {
    std::string written, face;
  };
  // A 31-byte name still leaves room for the terminator and is kept. A 32-byte name has none and
  // falls back to the default face, as does the empty name.
  const Case cases[] = {
      {"Verdana", "Verdana"},
      {"", "宋体"},
      {std::string(31, 'x'), std::string(31, 'x')},
      {std::string(32, 'x'), "宋体"},
      {"微软雅黑", "微软雅黑"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    LogFont f;
    // Filling the buffer with 'z' first shows that setFace clears every byte after the name, not
    // just the one after it.
    std::fill(std::begin(f.faceName), std::end(f.faceName), 'z');
    f.setFace(c.written);
    EXPECT_EQ(f.face(), c.face);
    // The last byte is zero in every case, including the fallback ones.
    EXPECT_EQ(f.faceName[31], '\0');
  }
}

}  // namespace
}  // namespace rt
