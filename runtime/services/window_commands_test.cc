// The services that act on windows and components: the message box, window
// loading and closing, the open-file dialog, combo box items.
#include <gtest/gtest.h>

#include "runtime/frame/frame_fixture.h"
#include "runtime/services/calls.h"
#include "runtime/services/commands.h"
#include "runtime/services/records.h"

namespace rt::testing {
namespace {

TEST(MessageBoxService, AddsTaskModalUnlessSystemModalAndMapsTheButtons) {
  struct Case {
    int32_t flags;
    int pressed;
    uint32_t shownFlags;
    int32_t result;
  };
  // Each case gives the flags passed, the button the driver presses, the flags the backend must
  // receive and the expected result. 0x2000 is added unless 0x1000 is already set. OK and an
  // unknown id (99) give 0, Cancel 1, Abort/Retry/Ignore 2 to 4, and Yes/No 5 and 6.
  const Case cases[] = {
      {0, ui::mb::IdOk, 0x2000, 0},        {0x4, ui::mb::IdYes, 0x2004, 5},
      {0x4, ui::mb::IdNo, 0x2004, 6},      {0x1001, ui::mb::IdCancel, 0x1001, 1},
      {0x2, ui::mb::IdAbort, 0x2002, 2},   {0x2, ui::mb::IdRetry, 0x2002, 3},
      {0x2, ui::mb::IdIgnore, 0x2002, 4},  {0x40, 99, 0x2040, 0},
  };
  FrameTest t;
  auto& shown = t.driver().backend().messageBoxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // The answer is queued ahead of the call, so the box has a button to return as soon as it is
    // shown.
    t.driver().answerMessageBox(c.pressed);
    EXPECT_EQ(services::calls::messageBox("text", c.flags, "caption"), c.result);
    EXPECT_EQ(shown.back().request.flags, c.shownFlags);
  }
  services::calls::messageBox("no caption", 0);
  // Called without a caption, the backend is expected to receive this fixed default caption.
  EXPECT_EQ(shown.back().request.caption, "信息：");
}

TEST(MessageBoxService, ShowsNumbersAndTruthAsText) {
  FrameTest t;
  // The text argument is a double here and the flags are 0. The box is expected to show the
  // number's text form.
  ValueRecord args[] = {ValueRecord::ofDouble(2.5), ValueRecord::ofInt(0)};
  ValueRecord result{};
  services::commands::messageBox(&result, 2, args);
  EXPECT_EQ(t.driver().backend().messageBoxes.back().request.text, "2.5");
  args[0] = ValueRecord::ofBool(true);
  services::commands::messageBox(&result, 2, args);
  // A true boolean is expected to appear as the word in this literal, not as a number.
  EXPECT_EQ(t.driver().backend().messageBoxes.back().request.text, "真");
}

TEST(WindowServices, LoadingWithAMissingParentFailsAndAnOpenWindowIsReused) {
  FrameTest t;
  // A dialog whose parent kMain is not loaded must fail, and must not open the dialog as a side
  // effect.
  EXPECT_FALSE(services::calls::loadWindow(kDialog, kMain)) << "the parent is not open";
  EXPECT_FALSE(t.driver().isOpen(kDialog));
  EXPECT_TRUE(services::calls::loadWindow(kMain));
  EXPECT_TRUE(services::calls::loadWindow(kDialog, kMain));
  EXPECT_TRUE(services::calls::loadWindow(kDialog, kMain));
  // The log must hold a single "dialog:0" entry. So the second successful load reused the open
  // dialog instead of repeating what the first load logged.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "dialog:0"), 1);
}

TEST(WindowServices, DestroyUnitClosesAfterTheCurrentHandler) {
  FrameTest t;
  ASSERT_TRUE(services::calls::loadWindow(kMain));
  ASSERT_TRUE(services::calls::loadWindow(kDialog));
  services::calls::destroyUnit(kDialog);
  EXPECT_TRUE(t.driver().isOpen(kDialog)) << "the close is posted";
  // settle lets the posted close run; only after it is the dialog gone.
  t.driver().settle();
  EXPECT_FALSE(t.driver().isOpen(kDialog));
}

TEST(WindowServicesDeathTest, HandlesOfLiveUnitsAndTheErrorForOthers) {
  FrameTest t;
  ASSERT_TRUE(services::calls::loadWindow(kMain));
  // The handle must be the one the driver's control holds, and component 0 must give a different
  // handle from the button's.
  EXPECT_EQ(services::calls::windowHandle({kMain, kButton}), t.driver().control({kMain, kButton})->handle());
  EXPECT_NE(services::calls::windowHandle({kMain, 0}), services::calls::windowHandle({kMain, kButton}));
  // Output is UTF-8; narrow literals here are GBK.
  EXPECT_EXIT(services::calls::windowHandle({kDialog, kDialogButton}), [](int status) { return status != 0; },
              reinterpret_cast<const char*>(u8"指定窗口或窗口组件不存在或尚未载入"));
}

TEST(WindowServices, ComboItemsAreAddedAndCleared) {
  FrameTest t;
  ASSERT_TRUE(services::calls::loadWindow(kMain));
  Ref combo{kMain, kCombo};
  services::calls::comboClear(combo);
  EXPECT_EQ(services::calls::comboAddItem(combo, "一"), 0);
  // An empty text is still an item and takes its own index.
  EXPECT_EQ(services::calls::comboAddItem(combo, ""), 1);
  EXPECT_EQ(services::calls::comboAddItem(combo, "三"), 2);
  // After writing 9, beyond the three items, index 2 is expected to be current, with its text as
  // the content.
  t.api.writeInt(combo, combo::CurrentIndex, 9);
  EXPECT_EQ(t.api.readInt(combo, combo::CurrentIndex), 2);
  EXPECT_EQ(t.api.readText(combo, combo::Content), "三");
  services::calls::comboClear(combo);
  // Clearing leaves no current item, which reads as -1.
  EXPECT_EQ(t.api.readInt(combo, combo::CurrentIndex), -1);
  t.api.writeInt(combo, combo::CurrentIndex, 0);
  EXPECT_EQ(t.api.readInt(combo, combo::CurrentIndex), -1) << "an empty list selects nothing";
}

}  // namespace
}  // namespace rt::testing
