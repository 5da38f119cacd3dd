// User actions on the real controls, as the system delivers them, reach the
// handlers; property writes reach the controls.
#include <windows.h>
#include <commctrl.h>

#include "platform/encoding.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

using Log = std::vector<std::string>;

// Each test starts with the main window open and an empty handler log. `click` sends BM_CLICK, and
// the button raises its notification before SendMessageW returns, so the log can be checked
// without running the loop.
class Win32Events : public LayoutsTest {
 protected:
  // The log is cleared after opening, so that anything logged while the window was being built is
  // not counted.
  void SetUp() override {
    open(kMainWindow);
    g_log.clear();
  }
  // Clicks the way a user's click ends up: the control's own BM_CLICK.
  void click(const char* name) { SendMessageW(hwnd(name), BM_CLICK, 0, 0); }
};

// Each notification passes up through the group boxes the button lies on to the top-level window,
// and the log keeps the order of the clicks.
TEST_F(Win32Events, ButtonsOnNestedGroupBoxesReachTheirHandlers) {
  // runButton lies on mainPage; helpCloseButton on helpPage.
  click("runButton");
  click("helpCloseButton");
  click("generateButton");
  EXPECT_EQ(g_log, (Log{"onRun", "onHelpClose", "onGenerate"}));
}

TEST_F(Win32Events, CheckBoxHandlerSeesTheNewTick) {
  std::vector<int> seen;
  // The hook reads the property inside the handler. The expected {1, 0} shows that the tick has
  // already flipped by the time the handler runs.
  g_hooks["onAutoCloseClicked"] = [&] { seen.push_back(api.readInt(ref("autoCloseCheck"), rt::check::Checked)); };
  click("autoCloseCheck");  // on settingsGroup, on mainPage
  click("autoCloseCheck");
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  // A written tick shows and raises nothing.
  api.writeBool(ref("autoCloseCheck"), rt::check::Checked, true);
  EXPECT_EQ(SendMessageW(hwnd("autoCloseCheck"), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_TRUE(api.readBool(ref("autoCloseCheck"), rt::check::Checked));
  // Still two entries: the program's write raised no handler.
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(Win32Events, ComboSelectionEventComesFromTheLoopWithTheNewIndex) {
  std::vector<int> seen;
  g_hooks["onAudio1LangSelected"] = [&] { seen.push_back(api.readInt(ref("audio1LangCombo"), rt::combo::CurrentIndex)); };
  HWND combo = hwnd("audio1LangCombo");
  // The user picks item 2: the control selects it and notifies its parent.
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  // Sent to the parent, a group box, with the ID the control was created with, just as the control
  // itself would notify.
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  // The handler is queued instead of run inside the notification, so nothing is seen until pump
  // runs the loop.
  EXPECT_TRUE(seen.empty()) << "raised before the loop ran";
  pump();
  EXPECT_EQ(seen, (std::vector<int>{2}));
  // Content is the text of the selected item.
  EXPECT_EQ(api.readText(ref("audio1LangCombo"), rt::combo::Content), "chi");
  // Written by the program: selected, no event.
  api.writeInt(ref("audio1LangCombo"), rt::combo::CurrentIndex, 0);
  pump();
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  // Still one entry: the program's write raised nothing, even after pumping.
  EXPECT_EQ(seen.size(), 1u);
  // Beyond the last item selects the last; -1 clears.
  api.writeInt(ref("audio1LangCombo"), rt::combo::CurrentIndex, 9);
  // Index 9 lies past the three items 0 to 2, so item 2 is selected.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  api.writeInt(ref("audio1LangCombo"), rt::combo::CurrentIndex, -1);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  // Reading back reports the cleared selection as -1.
  EXPECT_EQ(api.readInt(ref("audio1LangCombo"), rt::combo::CurrentIndex), -1);
}

TEST_F(Win32Events, ComboItemsAddedAndClearedByTheProgram) {
  // Items are added through the native control object found by the unit's id, not through a
  // property write.
  auto& combo = *runtime().openWindow(kMainWindow)->find(unitNamed("jobCombo").id)->native();
  // comboAdd returns the new item's index. Its second argument becomes the item data, as the
  // CB_GETITEMDATA check below reads back.
  EXPECT_EQ(combo.comboAdd("0 添加封面", 7), 0);
  EXPECT_EQ(combo.comboAdd("1 添加单字幕", 0), 1);
  HWND h = hwnd("jobCombo");
  EXPECT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(h, CB_GETITEMDATA, 0, 0), 7);
  wchar_t item[32] = {};
  SendMessageW(h, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  // The GBK text is stored in the control as wide characters.
  EXPECT_EQ(std::wstring(item), platform::gbkToWide("1 添加单字幕"));
  api.writeInt(ref("jobCombo"), rt::combo::CurrentIndex, 1);
  EXPECT_EQ(api.readText(ref("jobCombo"), rt::combo::Content), "1 添加单字幕");
  combo.comboClear();
  EXPECT_EQ(SendMessageW(h, CB_GETCOUNT, 0, 0), 0);
  // Clearing the items also leaves no current item, which reads as -1.
  EXPECT_EQ(api.readInt(ref("jobCombo"), rt::combo::CurrentIndex), -1);
}

TEST_F(Win32Events, EditTextCrossesAsGbkBothWays) {
  HWND edit = hwnd("videoPathEdit");
  // The wide escapes are the two characters that the GBK string below spells, so the read converts
  // wide text to GBK.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\\x89C6\x9891\\a b.mkv"));
  EXPECT_EQ(api.readText(ref("videoPathEdit"), rt::edit::Content), "D:\\视频\\a b.mkv");
  api.writeText(ref("commandEdit"), rt::edit::Content, "ffmpeg -i \"英语.mkv\"\r\nPause");
  // The write converts GBK to wide, and CRLF passes through unchanged.
  EXPECT_EQ(textOf(hwnd("commandEdit")), L"ffmpeg -i \"\x82F1\x8BED.mkv\"\r\nPause");
  // A character outside GBK survives the round trip.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\xD83D\xDE00.mkv"));
  // The surrogate pair has no GBK form, yet reading it out and writing the result back restores
  // it.
  std::string gb = api.readText(ref("videoPathEdit"), rt::edit::Content);
  api.writeText(ref("videoPathEdit"), rt::edit::Content, gb);
  EXPECT_EQ(textOf(edit), L"\xD83D\xDE00.mkv");
}

TEST_F(Win32Events, LengthLimitsCountGbkBytesOfWhatTheUserTypes) {
  // Sends one WM_CHAR per UTF-16 unit with a repeat count of 1, as typing does, so the limit is
  // checked one character at a time.
  auto typeInto = [](HWND edit, const std::wstring& text) {
    for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
  };
  // The language lists take 6 bytes: three Chinese characters.
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetComboBoxInfo(hwnd("audio1LangCombo"), &info));
  // Four characters of 2 GBK bytes each: the third brings the total to 6, and the fourth would
  // make 8, so it is refused.
  typeInto(info.hwndItem, L"\x4E2D\x6587\x4E2D\x6587");
  EXPECT_EQ(api.readText(ref("audio1LangCombo"), rt::combo::Content), "中文中");
  api.writeInt(ref("videoPathEdit"), rt::edit::MaxLength, 5);
  // With a 5-byte limit, a (1) + 中 (2) + b (1) = 4 bytes, and the second 中 would make 6, so it is
  // refused.
  typeInto(hwnd("videoPathEdit"), L"a\x4E2D" L"b\x4E2D");
  EXPECT_EQ(api.readText(ref("videoPathEdit"), rt::edit::Content), "a中b");
  // The program's own text is not cut.
  api.writeText(ref("videoPathEdit"), rt::edit::Content, "D:\\视频\\a.mkv");
  // All 13 bytes are kept, although the limit is 5.
  EXPECT_EQ(api.readText(ref("videoPathEdit"), rt::edit::Content), "D:\\视频\\a.mkv");
}

TEST_F(Win32Events, SelectionPositionsCountGbkBytes) {
  HWND edit = hwnd("audio1TitleEdit");  // "英语" in quotes: 1 + 4 + 1 bytes
  // EM_SETSEL counts UTF-16 units, so 1 to 3 selects the two characters between the quotes.
  SendMessageW(edit, EM_SETSEL, 1, 3);
  EXPECT_EQ(api.readInt(ref("audio1TitleEdit"), rt::edit::SelectionStart), 1);
  // In GBK bytes the opening quote is byte 0 and each character takes 2, so the selection starts
  // at byte 1 and spans 4.
  EXPECT_EQ(api.readInt(ref("audio1TitleEdit"), rt::edit::SelectionLength), 4);
  EXPECT_EQ(api.readText(ref("audio1TitleEdit"), rt::edit::SelectedText), "英语");
  api.writeInt(ref("audio1TitleEdit"), rt::edit::SelectionStart, 3);
  api.writeInt(ref("audio1TitleEdit"), rt::edit::SelectionLength, 3);
  DWORD from = 0, to = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Byte 3 starts the second character, which is UTF-16 unit 2. Bytes 3 to 6 end after the closing
  // quote, which is unit 4.
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to, 4u);
}

TEST_F(Win32Events, VisibleAndDisabledFollowTheGroupBoxes) {
  HWND edit = hwnd("audio1TitleEdit");
  EXPECT_TRUE(api.readBool(ref("audio1TitleEdit"), rt::common::Visible));
  // Hiding the group box hides the edit on it. The edit's own Visible reads false while its parent
  // is hidden, and true again once the parent is shown.
  api.writeBool(ref("tracksGroup"), rt::common::Visible, false);
  EXPECT_FALSE(IsWindowVisible(edit));
  EXPECT_FALSE(api.readBool(ref("audio1TitleEdit"), rt::common::Visible));
  api.writeBool(ref("tracksGroup"), rt::common::Visible, true);
  EXPECT_TRUE(api.readBool(ref("audio1TitleEdit"), rt::common::Visible));
  // A label that is written visible is shown at once.
  api.writeBool(ref("videoVarLabel"), rt::common::Visible, true);
  EXPECT_TRUE(IsWindowVisible(hwnd("videoVarLabel")));
  api.writeBool(ref("runButton"), rt::common::Disabled, true);
  EXPECT_FALSE(IsWindowEnabled(hwnd("runButton")));
  // Disabled is written to, and read from, the window's enabled state.
  EXPECT_TRUE(api.readBool(ref("runButton"), rt::common::Disabled));
  // Moving a page moves what lies on it.
  api.writeInt(ref("tracksGroup"), rt::common::Top, 288);
  RECT r;
  GetWindowRect(hwnd("tracksGroup"), &r);
  // The screen rectangle is mapped through its two corners to mainPage's client coordinates, where
  // the written Top must appear.
  MapWindowPoints(HWND_DESKTOP, hwnd("mainPage"), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.top, 288);
  // The edit's Top is relative to the group box and stays 21 after the move, so the edit moved
  // along with its page.
  EXPECT_EQ(api.readInt(ref("audio1TitleEdit"), rt::common::Top), 21);
}

TEST_F(Win32Events, TabKeyMovesTheFocusThroughTheLoop) {
  HWND first = hwnd("videoPickButton"), next = hwnd("videoPathEdit");
  // The window must be in the foreground for SetFocus to take effect, which the ASSERT confirms
  // before any key is sent.
  SetForegroundWindow(windowHwnd(kMainWindow));
  SetFocus(first);
  ASSERT_EQ(GetFocus(), first);
  // The keys are posted rather than sent, so only the message loop run by pump can act on them.
  PostMessageW(first, WM_KEYDOWN, VK_TAB, 0);
  // The release carries a repeat count of 1 and the previous-state and transition bits, as a real
  // key release does.
  PostMessageW(first, WM_KEYUP, VK_TAB, 0xC0000001);
  pump();
  EXPECT_EQ(GetFocus(), next);
}

TEST_F(Win32Events, PictureButtonsClickAndToggle) {
  std::vector<int> seen;
  // A toggle picture button's Checked flips on each click before its handler runs: 1, then 0.
  g_hooks["onSettingsToggle"] = [&] { seen.push_back(api.readInt(ref("settingsToggleButton"), rt::picbtn::Checked)); };
  click("settingsToggleButton");
  click("settingsToggleButton");
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  // A press and release of the mouse inside the plain button is one click;
  // a release outside is none.
  HWND help = hwnd("helpButton");
  SendMessageW(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  // Down at (10,10) and up at (12,12), both inside the button, make one click.
  SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(12, 12));
  SendMessageW(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  // The release at x=200 is expected to lie outside the button, so this press raises nothing.
  SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(200, 12));
  EXPECT_EQ(g_log, (Log{"onSettingsToggle", "onSettingsToggle", "onHelpToggle"}));
  // After its click, the plain button still reads unchecked.
  EXPECT_FALSE(api.readBool(ref("helpButton"), rt::picbtn::Checked));
}

TEST_F(Win32Events, TimerTicksUntilItsIntervalIsZero) {
  open(kDownloadWindow);
  // Counts the handler's entries in the log.
  auto ticks = [] { return std::count(g_log.begin(), g_log.end(), "onProgressTick"); };
  // pumpUntil runs the loop until the predicate holds or the milliseconds pass, and returns
  // whether the predicate held.
  ASSERT_TRUE(pumpUntil([&] { return ticks() >= 3; }, 5000)) << "ticks: " << ticks();
  api.writeInt(ref("progressTimer"), rt::timer::Interval, 0);
  // Interval 0 stops the timer, so the count taken now must not grow.
  const auto stopped = ticks();
  // A predicate that never holds just runs the loop for the full 400 ms.
  pumpUntil([] { return false; }, 400);
  EXPECT_EQ(ticks(), stopped);
  api.writeInt(ref("progressTimer"), rt::timer::Interval, 50);
  // Writing a non-zero interval starts the timer again.
  EXPECT_TRUE(pumpUntil([&] { return ticks() > stopped; }, 5000));
}

TEST_F(Win32Events, ProcessBarShowsThePositionInsideItsRange) {
  open(kDownloadWindow);
  HWND bar = hwnd("progressBar");
  auto shown = [&] { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); };
  api.writeInt(ref("progressBar"), rt::processbar::Position, 40);
  EXPECT_EQ(shown(), 40);
  api.writeInt(ref("progressBar"), rt::processbar::Position, 150);
  // 150 lies beyond the top of the default range, 100, so the bar shows 100 while the property
  // keeps 150.
  EXPECT_EQ(shown(), 100);
  EXPECT_EQ(api.readInt(ref("progressBar"), rt::processbar::Position), 150);
  api.writeInt(ref("progressBar"), rt::processbar::Minimum, 60);
  // Minimum is written above Maximum, yet the bar's range is set in order, from 20 to 60.
  api.writeInt(ref("progressBar"), rt::processbar::Maximum, 20);
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 20);
  EXPECT_EQ(range.iHigh, 60);
  // The stored 150 is shown clamped to the new top, 60.
  EXPECT_EQ(shown(), 60);
}

TEST_F(Win32Events, AStyleChangeMakesTheControlAgainInItsPlace) {
  HWND before = hwnd("commandEdit");
  // The next sibling fixes the control's place in the z-order, and the new window is checked
  // against it.
  HWND next = GetWindow(before, GW_HWNDNEXT);
  const int controlId = GetDlgCtrlID(before);
  api.writeText(ref("commandEdit"), rt::edit::Content, "ffmpeg");
  // Writing InputMode 1 makes a new window with ES_READONLY and destroys the old one.
  api.writeInt(ref("commandEdit"), rt::edit::InputMode, 1);
  HWND after = hwnd("commandEdit");
  EXPECT_NE(after, before);
  EXPECT_FALSE(IsWindow(before));
  EXPECT_TRUE(GetWindowLongW(after, GWL_STYLE) & ES_READONLY);
  EXPECT_EQ(GetDlgCtrlID(after), controlId);
  EXPECT_EQ(GetParent(after), hwnd("mainPage"));
  // The new window takes over the old one's ID, parent, z-order place and text.
  EXPECT_EQ(GetWindow(after, GW_HWNDNEXT), next);
  EXPECT_EQ(textOf(after), L"ffmpeg");
}

TEST_F(Win32Events, CloseBoxClosesTheWindow) {
  open(kReminderWindow);
  HWND reminder = windowHwnd(kReminderWindow);
  // The close box's system command destroys the window before SendMessageW returns. The runtime
  // forgets it, while the main window stays open.
  SendMessageW(reminder, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(IsWindow(reminder));
  EXPECT_EQ(runtime().openWindow(kReminderWindow), nullptr);
  EXPECT_NE(runtime().openWindow(kMainWindow), nullptr);
  // It loads again from its template.
  open(kReminderWindow);
  EXPECT_TRUE(IsWindow(windowHwnd(kReminderWindow)));
}

}  // namespace
}  // namespace ui::win32::testing
