// The system's message box and open-file dialog, driven from a second thread
// the way a user answers them.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

// The dialog captioned `title` once the system shows it; nullptr after ten
// seconds.
HWND waitForDialog(const std::wstring& title) {
  // Polls the system dialog class 200 times at 50 ms intervals, which is the ten seconds promised
  // above, and accepts the dialog only once it is visible.
  for (int i = 0; i < 200; ++i) {
    if (HWND h = FindWindowW(L"#32770", title.c_str()); h && IsWindowVisible(h)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return nullptr;
}

// EnumChildWindows also visits grandchildren, and the callback returns TRUE so that every child's
// text is collected.
std::vector<std::wstring> childTexts(HWND dialog) {
  std::vector<std::wstring> texts;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) {
        reinterpret_cast<std::vector<std::wstring>*>(out)->push_back(textOf(child));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

class Win32Dialogs : public LayoutsTest {};

TEST_F(Win32Dialogs, MessageBoxShowsTheTextAndAnswersWithThePressedButton) {
  open(kMainWindow);
  HWND main = windowHwnd(kMainWindow);
  bool found = false, mainDisabled = false;
  std::vector<std::wstring> texts;
  // This thread plays the user while the test thread blocks inside messageBox. The shared
  // variables are read only after join, which orders the writes before the reads.
  std::thread user([&] {
    HWND box = waitForDialog(platform::gbkToWide("信息："));
    found = box != nullptr;
    if (!box) return;
    texts = childTexts(box);
    // Sampled while the box is still open; the check on the main window's enabled state after
    // messageBox returns confirms it is enabled again.
    mainDisabled = !IsWindowEnabled(main);
    // Clicking No must make messageBox return IdNo.
    SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
  });
  MessageBoxRequest request{"运行时出错!\r\n第二行", "信息：", mb::YesNo | mb::IconQuestion | mb::TaskModal, 0};
  const int answer = backend().messageBox(request);
  user.join();
  ASSERT_TRUE(found);
  EXPECT_EQ(answer, mb::IdNo);
  EXPECT_NE(std::find(texts.begin(), texts.end(), platform::gbkToWide("运行时出错!\r\n第二行")), texts.end());
  EXPECT_TRUE(mainDisabled) << "a task-modal box disables the program's windows";
  EXPECT_TRUE(IsWindowEnabled(main));
}

// The error box of an empty command: a short text under a longer caption.
// The whole caption shows in the title bar, and the box has its icon.
TEST_F(Win32Dialogs, AShortTextStillLeavesTheWholeCaptionRoomAndTheIconShows) {
  const std::wstring caption = platform::gbkToWide("----> 出错啦 <----");
  int width = 0, needed = 0;
  bool icon = false;
  std::thread user([&] {
    HWND box = waitForDialog(caption);
    if (!box) return;
    RECT r{};
    GetWindowRect(box, &r);
    width = r.right - r.left;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    DeleteObject(font);
    // A title bar holds the caption beside the close button, inside the frame.
    needed = size.cx + metrics.iCaptionWidth + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    // Looks for a visible static child of icon type that actually holds an icon.
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
          SendMessageW(child, STM_GETICON, 0, 0) != 0)
        icon = true;
    // A screenshot is taken only when a screenshot folder is configured.
    const std::string dir = screenshotDir();
    if (!dir.empty()) shootWindow(box, dir + "/run_error_box.png");
    SendMessageW(box, WM_COMMAND, IDOK, 0);
  });
  backend().messageBox({"请生成代码后再尝试！", "----> 出错啦 <----", mb::IconError | mb::TaskModal, 0});
  user.join();
  ASSERT_GT(width, 0) << "no box";
  EXPECT_GE(width, needed);
  EXPECT_TRUE(icon);
}

// A text with a long path (no blank in it) or a long line of Chinese gets
// line breaks, and the box stays on the screen with all of its text; a
// caption longer than the screen is wide does not widen it beyond.
TEST_F(Win32Dialogs, ALongPathBreaksIntoLinesAndTheBoxStaysOnTheScreen) {
  std::string path = "C:\\Users\\user\\";
  // Thirty folder names with no blanks, so the text offers no spaces to break at.
  for (int i = 0; i < 30; ++i) path += "很长的文件夹名称_" + std::to_string(i) + "\\";
  path += "视频.mkv";
  std::string chinese;
  for (int i = 0; i < 60; ++i) chinese += "这是一行没有空格的很长的中文说明";
  struct Case {
    const char* name;
    std::string text, caption;
  };
  const Case cases[] = {
      {"a long path", "新版本已下载并通过校验：\r\n" + path + "\r\n\r\n请关闭本程序。", "更新"},
      {"a long line of Chinese", chinese, "更新"},
      {"a long caption", "x", std::string(400, 'c')},
  };
  // Line ends are stripped before comparing, so breaks the box inserts do not hide an otherwise
  // whole text.
  auto withoutLineEnds = [](std::wstring t) {
    t.erase(std::remove_if(t.begin(), t.end(), [](wchar_t c) { return c == L'\r' || c == L'\n'; }), t.end());
    return t;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring wanted = withoutLineEnds(platform::gbkToWide(c.text));
    RECT box{}, area{};
    bool textWhole = false;
    int lineEnds = 0;
    // Captures the loop's locals by reference; the join before the next iteration keeps them alive
    // while the thread uses them.
    std::thread user([&] {
      HWND h = waitForDialog(platform::gbkToWide(c.caption));
      if (!h) return;
      GetWindowRect(h, &box);
      MONITORINFO info{};
      info.cbSize = sizeof info;
      GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTOPRIMARY), &info);
      area = info.rcWork;
      for (const std::wstring& t : childTexts(h))
        if (withoutLineEnds(t) == wanted) {
          textWhole = true;
          lineEnds = static_cast<int>(std::count(t.begin(), t.end(), L'\n'));
        }
      const std::string dir = screenshotDir();
      // Only the long-path case is saved as a screenshot.
      if (!dir.empty() && c.text == cases[0].text) shootWindow(h, dir + "/message_box_long_path.png");
      SendMessageW(h, WM_COMMAND, IDOK, 0);
    });
    backend().messageBox({c.text, c.caption, mb::IconWarning | mb::TaskModal, 0});
    user.join();
    ASSERT_GT(box.right, box.left) << "no box";
    EXPECT_GE(box.left, area.left);
    EXPECT_LE(box.right, area.right);
    EXPECT_GE(box.top, area.top);
    EXPECT_LE(box.bottom, area.bottom);
    EXPECT_TRUE(textWhole) << "the box holds the whole text";
    // Skips the one-character text of the long-caption case, which has nothing to break.
    if (c.text.size() > 1) {
      EXPECT_GE(lineEnds, 3) << "the long run is broken into lines";
    }
  }
}

class Win32FileDialog : public Win32Dialogs {
 protected:
  // Creates a temporary folder named after the process id, holding one CJK-named .mkv and one
  // .txt, and records the current directory so that TearDown can restore it.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"muxbrisk-dialog-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
    for (const wchar_t* name : {L"\x89C6\x9891 \x4E00.mkv", L"b.txt"}) {
      createEmptyFile(dir_ + L"\\" + name);
    }
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    startDir_ = cwd;
  }
  void TearDown() override {
    // The starting directory is restored first, so the folder is no longer current when it is
    // removed.
    SetCurrentDirectoryW(startDir_.c_str());
    DeleteFileW((dir_ + L"\\\x89C6\x9891 \x4E00.mkv").c_str());
    DeleteFileW((dir_ + L"\\b.txt").c_str());
    RemoveDirectoryW(dir_.c_str());
  }

  // The filter is a list of pipe-separated description and pattern pairs ending in "||".
  // filterIndex 2 is 1-based, so it picks the second pair, which the dialog lists at index 1.
  FileDialogRequest request() {
    FileDialogRequest r;
    r.title = "选择视频";
    r.filter = "视频文件（*.mkv）|*.mkv|所有文件（*.*）|*.*||";
    r.filterIndex = 2;
    r.initialDir = platform::wideToGbk(dir_);
    return r;
  }

  // Answers the dialog: types `name` and presses OK, or cancels when empty.
  // Records what the dialog showed of the filter.
  std::thread answer(std::wstring name) {
    // Captures a copy of name and this; the members it writes are read by the test only after
    // join.
    return std::thread([this, name] {
      HWND dlg = waitForDialog(platform::gbkToWide("选择视频"));
      shown_ = dlg != nullptr;
      if (!dlg) return;
      // Reads the list at control id 0x470 for its count, its selection and its first entry.
      HWND types = GetDlgItem(dlg, 0x470);
      typeIndex_ = static_cast<int>(SendMessageW(types, CB_GETCURSEL, 0, 0));
      typeCount_ = static_cast<int>(SendMessageW(types, CB_GETCOUNT, 0, 0));
      wchar_t first[128] = {};
      SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
      firstType_ = first;
      if (name.empty()) {
        SendMessageW(GetDlgItem(dlg, IDCANCEL), BM_CLICK, 0, 0);
        return;
      }
      // The name box is looked up at one id, or at the other when the first is absent.
      HWND nameBox = GetDlgItem(dlg, 0x47C);
      if (!nameBox) nameBox = GetDlgItem(dlg, 0x480);
      SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      SendMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
  }

  std::wstring dir_, startDir_;
  bool shown_ = false;
  int typeIndex_ = -1, typeCount_ = 0;
  std::wstring firstType_;
};

// Picking a file returns its full GBK path and, without noChangeDir, makes its folder the current
// directory.
TEST_F(Win32FileDialog, OpenDialogPicksAFileAndMakesItsFolderCurrent) {
  auto user = answer(L"\x89C6\x9891 \x4E00.mkv");
  auto picked = backend().openFileDialog(request());
  user.join();
  ASSERT_TRUE(shown_);
  EXPECT_EQ(typeCount_, 2);
  EXPECT_EQ(typeIndex_, 1) << "the 1-based filter index selects the second pair";
  EXPECT_EQ(firstType_, platform::gbkToWide("视频文件（*.mkv）"));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, platform::wideToGbk(dir_) + "\\视频 一.mkv");
  EXPECT_EQ(platform::gbkToWide(platform::currentDirectory()), dir_);
}

// With noChangeDir set, the current directory stays the one recorded in SetUp.
TEST_F(Win32FileDialog, NoChangeOfDirectoryKeepsTheCurrentOne) {
  auto r = request();
  r.noChangeDir = true;
  auto user = answer(L"b.txt");
  auto picked = backend().openFileDialog(r);
  user.join();
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, platform::wideToGbk(dir_) + "\\b.txt");
  EXPECT_EQ(platform::gbkToWide(platform::currentDirectory()), startDir_);
}

// Pressing Cancel yields an empty optional.
TEST_F(Win32FileDialog, CancelGivesNothing) {
  auto user = answer(L"");
  auto picked = backend().openFileDialog(request());
  user.join();
  ASSERT_TRUE(shown_);
  EXPECT_FALSE(picked.has_value());
}

}  // namespace
}  // namespace ui::win32::testing
