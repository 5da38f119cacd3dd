// Property access by index: common properties from the unit record while a
// window is closed, own properties from the live control, clamps and fonts.
#include <gtest/gtest.h>

#include "runtime/frame/frame_fixture.h"

namespace rt::testing {
namespace {

// The dialog was never loaded, so locate finds no live component, and Left, Width, Visible,
// Disabled and the window's Tag all come from the template's unit records.
TEST(CommonProperties, ClosedWindowAnswersFromItsTemplate) {
  FrameTest t;
  Ref button{kDialog, kDialogButton};
  EXPECT_EQ(t.api.readInt(button, common::Left), 10);
  EXPECT_EQ(t.api.readInt(button, common::Width), 80);
  EXPECT_TRUE(t.api.readBool(button, common::Visible));
  EXPECT_FALSE(t.api.readBool(button, common::Disabled));
  EXPECT_EQ(t.api.readText({kDialog, 0}, common::Tag), "dialog");
}

// Writes to a closed window change only the unit record, and loadWindow builds the controls from
// it, so the button comes up hidden, disabled and at x 42.
TEST(CommonProperties, WrittenWhileClosedTheyApplyAtTheNextLoad) {
  FrameTest t;
  Ref button{kDialog, kDialogButton};
  t.api.writeBool(button, common::Visible, false);
  t.api.writeInt(button, common::Left, 42);
  t.api.writeBool(button, common::Disabled, true);
  ASSERT_TRUE(t.rt().loadWindow(kDialog, nullptr, false));
  EXPECT_FALSE(t.driver().visible(button));
  EXPECT_FALSE(t.driver().enabled(button));
  EXPECT_EQ(t.api.readInt(button, common::Left), 42);
}

TEST(CommonProperties, GeometryIsClamped) {
  struct Case {
    int index;
    int32_t written, read;
  };
  // Each case pairs a written value with what clampPosition or clampSize turns it into; 32627 sits
  // at the edge and -5 is within range, so both come back unchanged.
  const Case cases[] = {
      {common::Left, -40000, -32627}, {common::Left, 40000, 32627}, {common::Top, -5, -5},
      {common::Width, -1, 0},         {common::Width, 50000, 32627}, {common::Height, 32627, 32627},
  };
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "property " << c.index << " = " << c.written);
    t.api.writeInt({kMain, kButton}, c.index, c.written);
    EXPECT_EQ(t.api.readInt({kMain, kButton}, c.index), c.read);
  }
  // Moving keeps the size.
  t.api.writeInt({kMain, kEdit}, common::Left, 300);
  // writeProperty changes only the left coordinate of the live rectangle, so the edit keeps its
  // width of 80.
  EXPECT_EQ(t.api.readInt({kMain, kEdit}, common::Width), 80);
}

TEST(OwnProperties, ComboIndexIsClampedAndReadFromTheList) {
  struct Case {
    int32_t written, index;
    const char* content;
  };
  // The combo holds three items, so 7 clamps to 2 and anything below zero to -1, which leaves the
  // content empty.
  const Case cases[] = {{1, 1, "chi"}, {7, 2, "jpn"}, {-1, -1, ""}, {-9, -1, ""}, {0, 0, "eng"}};
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  Ref combo{kMain, kCombo};
  EXPECT_EQ(t.api.readInt(combo, combo::CurrentIndex), -1) << "no item selected at first";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    t.api.writeInt(combo, combo::CurrentIndex, c.written);
    EXPECT_EQ(t.api.readInt(combo, combo::CurrentIndex), c.index);
    EXPECT_EQ(t.api.readText(combo, combo::Content), c.content);
  }
  // Text typed by the user is the combo's content.
  ASSERT_TRUE(t.driver().type(combo, "fre"));
  EXPECT_EQ(t.api.readText(combo, combo::Content), "fre");
}

// Content is read from the live control, so both a written path and text typed into the control
// come back.
TEST(OwnProperties, EditTextComesFromTheControl) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  Ref edit{kMain, kEdit};
  EXPECT_EQ(t.api.readText(edit, edit::Content), "");
  t.api.writeText(edit, edit::Content, "D:\\视频\\a.mkv");
  EXPECT_EQ(t.api.readText(edit, edit::Content), "D:\\视频\\a.mkv");
  ASSERT_TRUE(t.driver().type(edit, "typed"));
  EXPECT_EQ(t.api.readText(edit, edit::Content), "typed");
}

TEST(OwnProperties, IndeterminateCheckBoxReadsUnchecked) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  // State 2 is set on the headless control directly, and readProperty turns only a stored 1 into
  // true; writing 5 still leaves the box checked.
  auto* box = static_cast<ui::headless::HeadlessCheckBox*>(t.driver().control({kMain, kCheck}));
  box->state = 2;
  EXPECT_FALSE(t.api.readBool({kMain, kCheck}, check::Checked));
  t.api.writeInt({kMain, kCheck}, check::Checked, 5);
  EXPECT_TRUE(t.api.readBool({kMain, kCheck}, check::Checked)) << "any non-zero value ticks it";
}

// Position keeps 500, a negative position reads back as 0, and Maximum is capped at 32767.
TEST(OwnProperties, ProcessBarPositionKeepsTheWrittenValue) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  Ref bar{kMain, kBar};
  t.api.writeInt(bar, processbar::Position, 500);
  EXPECT_EQ(t.api.readInt(bar, processbar::Position), 500);
  t.api.writeInt(bar, processbar::Position, -3);
  EXPECT_EQ(t.api.readInt(bar, processbar::Position), 0);
  t.api.writeInt(bar, processbar::Maximum, 99999);
  EXPECT_EQ(t.api.readInt(bar, processbar::Maximum), 32767);
}

TEST(OwnProperties, FontSubPropertiesChangeOneThingEach) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  Ref button{kMain, kButton};
  // Without a stored font the default GUI font is the starting point.
  EXPECT_EQ(t.api.readText(button, button::Font, 6), "宋体");
  // Writing 12 points stores a height of -16, which reads back as 12.
  t.api.writeInt(button, button::Font, 12, 5);
  EXPECT_EQ(t.api.readInt(button, button::Font, 5), 12);
  t.api.writeInt(button, button::Font, 1, 1);
  EXPECT_TRUE(t.api.readBool(button, button::Font));
  EXPECT_EQ(t.api.readInt(button, button::Font, 1), 1);
  EXPECT_EQ(t.api.readInt(button, button::Font, 5), 12) << "bold keeps the size";
  // 3700 is reduced modulo 3600 and reads back as escapement 100.
  t.api.writeInt(button, button::Font, 3700, 0);
  EXPECT_EQ(t.api.readInt(button, button::Font, 0), 100);
  t.api.writeText(button, button::Font, "Verdana", 6);
  EXPECT_EQ(t.api.readText(button, button::Font, 6), "Verdana");
  // An empty face name, or one of 32 characters, reads back as the default face, and the size set
  // earlier stays 12.
  t.api.writeText(button, button::Font, "", 6);
  EXPECT_EQ(t.api.readText(button, button::Font, 6), "宋体");
  t.api.writeText(button, button::Font, std::string(32, 'x'), 6);
  EXPECT_EQ(t.api.readText(button, button::Font, 6), "宋体");
  EXPECT_EQ(t.api.readInt(button, button::Font, 5), 12);
}

TEST(OwnProperties, TagAndTextsCrossAsHeapTexts) {
  FrameTest t;
  ASSERT_TRUE(t.rt().loadWindow(kMain, nullptr, false));
  const auto& api = applicationInterface();
  // The sub-index is not used for a text property, and an empty content comes back as a null
  // pointer tagged with the Text type.
  ValueRecord empty = api.ReadProperty(kMain, kEdit, edit::Content, -1);
  EXPECT_EQ(empty.type, type::Text);
  EXPECT_EQ(empty.asPointer(), nullptr) << "the empty text is null";
  t.api.writeText({kMain, kButton}, common::Tag, "新标签");
  EXPECT_EQ(t.api.readText({kMain, kButton}, common::Tag), "新标签");
}

}  // namespace
}  // namespace rt::testing
