// Muxbrisk's own scenarios on the real Win32 controls: the program runs in
// this process from a directory of the test's own, and a user acts through
// the system's messages (clicks, typing, a list selection, the open-file
// dialog, a drag of files from another program).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/config_file.h"
#include "app/ids.h"
#include "app/program.h"
#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

using namespace app::main_ids;
namespace fs = std::filesystem;

class Win32AppScenario : public ::testing::Test {
 protected:
  Win32AppScenario() {
    dir_ = fs::temp_directory_path() / ("muxbrisk-win32-app-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~Win32AppScenario() override {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(dir_, ignored);
  }

  // Runs the program until `scenario` has run and closed the window; the
  // scenario runs from the program's own loop once the window is shown.
  int session(std::function<void()> scenario) {
    const rt::ProgramDescription& program = app::muxbriskProgram();
    rt::RuntimeScope scope(program, ui::nativeBackend(), platform::wideToGbk((dir_ / "muxbrisk.exe").wstring()));
    runtime_ = &scope.get();
    uiBackend().initialise();
    std::function<void()> step;
    step = [&] {
      HWND main = mainWindow();
      if (!main || !IsWindowVisible(main)) {
        uiBackend().post(step);
        return;
      }
      scenario();
      if (HWND still = mainWindow()) SendMessageW(still, WM_CLOSE, 0, 0);
    };
    uiBackend().post(step);
    int code = program.entry(rt::applicationInterface());
    scope.get().exitSequence();
    runtime_ = nullptr;
    return code;
  }

  HWND mainWindow() {
    auto* w = runtime_ ? runtime_->openWindow(app::kMainWindow) : nullptr;
    return w && w->native() ? toHwnd(w->native()->handle()) : nullptr;
  }
  HWND hwnd(rt::Id component) {
    auto* w = runtime_->openWindow(app::kMainWindow);
    auto* c = w ? w->find(component) : nullptr;
    return c && c->native() ? toHwnd(c->native()->handle()) : nullptr;
  }
  void click(rt::Id c) { SendMessageW(hwnd(c), BM_CLICK, 0, 0); }
  void type(rt::Id c, const std::wstring& text) {
    SendMessageW(hwnd(c), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::wstring text(rt::Id c) { return textOf(hwnd(c)); }
  // Selects a list item as the user does, and lets the deferred selection
  // event arrive.
  void pick(rt::Id list, int item) {
    HWND combo = hwnd(list);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    settle(200);
  }
  void settle(int ms) {
    const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
    while (static_cast<int>(end - GetTickCount()) > 0) {
      while (uiBackend().hasPendingMessage()) uiBackend().dispatchOne();
      MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
  std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::wstring file(const wchar_t* name) {
    std::wstring path = (dir_ / name).wstring();
    createEmptyFile(path);
    return path;
  }

  fs::path dir_;
  rt::Runtime* runtime_ = nullptr;
};

TEST_F(Win32AppScenario, FirstStartWritesTheDefaultFileAndJobSelectionSwitchesTheGroups) {
  bool coverEnabled = true, subtitleEnabled = false;
  std::string written;
  const int code = session([&] {
    written = readFile(dir_ / "data.ini");
    pick(jobCombo, 1);  // "1 添加单字幕": scheme AE
    coverEnabled = IsWindowEnabled(hwnd(coverPathEdit));
    subtitleEnabled = IsWindowEnabled(hwnd(subtitle1PathEdit));
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(coverEnabled);
  EXPECT_TRUE(subtitleEnabled);
  EXPECT_EQ(written, core::defaultConfig());
  // The choice is remembered in section 当前选择.
  EXPECT_NE(readFile(dir_ / "data.ini").find("now=1"), std::string::npos);
}

TEST_F(Win32AppScenario, PickedAndTypedInputsComposeTheCommand) {
  const std::wstring video = file(L"\x7535\x5F71.mp4"), subtitle = file(L"\x5B57\x5E55.srt");
  std::wstring command, shownVideo;
  session([&] {
    pick(jobCombo, 1);
    // The open-file dialog: the user types the name and presses OK.
    std::thread user([&] {
      HWND dlg = nullptr;
      for (int i = 0; i < 200 && !dlg; ++i, Sleep(50)) dlg = FindWindowW(L"#32770", nullptr);
      if (!dlg) return;
      HWND nameBox = GetDlgItem(dlg, 0x47C);
      if (!nameBox) nameBox = GetDlgItem(dlg, 0x480);
      SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(video.c_str()));
      SendMessageW(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
    click(videoPickButton);
    user.join();
    shownVideo = text(videoPathEdit);
    type(subtitle1PathEdit, subtitle);
    type(subtitle1TitleEdit, L"\x7B80\x4F53");
    click(generateButton);
    command = text(commandEdit);
  });
  EXPECT_EQ(shownVideo, video);
  const std::wstring output = (dir_ / L"\x7535\x5F71_out.mp4").wstring();
  EXPECT_EQ(command, L"ffmpeg -i " + video + L" -i " + subtitle +
                         L" -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text -metadata:s:s:0 language=eng "
                         L"-metadata:s:s:0 title=\"\x7B80\x4F53\" " + output);
}

// A drag source of our own drags a file from another program onto the
// video box, as Explorer would: a Chinese name and a Korean one, outside the
// code page. The box shows the name as it is, and the source learns that the
// drop was taken as a copy (DoDragDrop's DRAGDROP_S_DROP and effect 1).
TEST_F(Win32AppScenario, FilesDraggedFromAnotherProgramFillThePathBox) {
  for (const wchar_t* name : {L"\x89C6\x9891 1.mkv", L"\xC601\xD654 1.mkv"}) {
    const std::wstring video = file(name);
    std::wstring shown;
    std::string result;
    session([&] {
      HWND edit = hwnd(videoPathEdit);
      std::wstring source = hostPath(MUXBRISK_DRAG_SOURCE) + L" 20 20 \"" + video + L"\"";
      // The source prints DoDragDrop's result on its standard output.
      SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
      UniqueHandle readEnd, writeEnd;
      ASSERT_TRUE(CreatePipe(readEnd.receive(), writeEnd.receive(), &inherit, 0));
      SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
      STARTUPINFOW si{};
      si.cb = sizeof si;
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdOutput = writeEnd.get();
      si.hStdError = writeEnd.get();
      PROCESS_INFORMATION pi{};
      ASSERT_TRUE(CreateProcessW(nullptr, source.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
      const ProcessHandles dragSource(pi);
      writeEnd.close();  // the source's copy is the only writer left
      for (int i = 0; i < 200 && !FindWindowW(L"MuxbriskDragSource", nullptr); ++i) settle(50);
      RECT r;
      GetWindowRect(edit, &r);
      const int tx = (r.left + r.right) / 2, ty = (r.top + r.bottom) / 2;
      std::string mouse = "xdotool mousemove 80 80 sleep 0.5 mousedown 1 sleep 0.5";
      for (int step = 1; step <= 10; ++step)
        mouse += " mousemove " + std::to_string(80 + (tx - 80) * step / 10) + " " +
                 std::to_string(80 + (ty - 80) * step / 10) + " sleep 0.1";
      mouse += " sleep 0.5 mouseup 1";
      std::thread user([&] { runHostShell(mouse, 30000); });
      for (int i = 0; i < 300 && text(videoPathEdit).empty(); ++i) settle(100);
      user.join();
      for (int i = 0; i < 100 && WaitForSingleObject(dragSource.process.get(), 0) == WAIT_TIMEOUT; ++i) settle(100);
      char buffer[256];
      DWORD n = 0;
      while (ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) result.append(buffer, n);
      shown = text(videoPathEdit);
    });
    EXPECT_EQ(shown, video);
    EXPECT_NE(result.find("DoDragDrop 0x00040100 effect 1"), std::string::npos) << result;
  }
}

TEST_F(Win32AppScenario, AlwaysOnTopGoesThroughTheDeclaredUser32Functions) {
  bool topMost = false, settingsShown = false;
  session([&] {
    click(settingsToggleButton);
    settingsShown = IsWindowVisible(hwnd(settingsGroup));
    click(topMostCheck);
    topMost = GetWindowLongW(mainWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST;
  });
  EXPECT_TRUE(settingsShown);
  EXPECT_TRUE(topMost);
}

TEST_F(Win32AppScenario, TabFollowsTheReadingOrderAndLeavesTheCommandBox) {
  const std::vector<rt::Id> order = {videoPickButton,    videoPathEdit,      subtitle1PickButton, subtitle1PathEdit,
                                     subtitle1LangCombo, subtitle1TitleEdit, commandEdit,         templateView,
                                     settingsToggleButton, jobCombo,         generateButton,      runButton};
  std::vector<rt::Id> seen;
  rt::Id afterShiftTab = 0, leftCommand = 0, settingsBack = 0;
  std::wstring command;
  bool settingsShown = false;
  session([&] {
    auto focused = [&]() -> rt::Id {
      Win32Control* c = Win32Control::fromHwnd(GetFocus());
      for (rt::Id id : {videoPickButton, videoPathEdit, coverPickButton, coverPathEdit, subtitle1PickButton,
                        subtitle1PathEdit, subtitle1LangCombo, subtitle1TitleEdit, commandEdit, templateView,
                        settingsToggleButton, jobCombo, generateButton, runButton, helpCloseButton, helpTextEdit,
                        helpButton, topMostCheck, autoCloseCheck, varHintCheck, updateReminderCheck})
        if (c && c->hwnd() == hwnd(id)) return id;
      return 0;
    };
    auto key = [&](WPARAM vk, bool shift = false) {
      BYTE keys[256];
      GetKeyboardState(keys);
      keys[VK_SHIFT] = shift ? 0x80 : 0;
      SetKeyboardState(keys);
      HWND target = GetFocus();
      PostMessageW(target, WM_KEYDOWN, vk, 0);
      PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
      settle(50);
      keys[VK_SHIFT] = 0;
      SetKeyboardState(keys);
    };
    SetForegroundWindow(mainWindow());
    SetFocus(hwnd(videoPickButton));
    seen.push_back(focused());
    for (size_t i = 0; i < order.size(); ++i) {
      key(VK_TAB);
      seen.push_back(focused());
    }
    key(VK_TAB, true);
    afterShiftTab = focused();
    // Tab in the command box moves on and types nothing.
    type(commandEdit, L"ffmpeg");
    SetFocus(hwnd(commandEdit));
    key(VK_TAB);
    leftCommand = focused();
    command = text(commandEdit);
    // The switch, reached with Tab, turns with the space bar.
    SetFocus(hwnd(settingsToggleButton));
    key(VK_SPACE);
    settingsShown = IsWindowVisible(hwnd(settingsGroup));
    SetFocus(hwnd(commandEdit));
    key(VK_TAB, true);
    settingsBack = focused();
  });
  std::vector<rt::Id> expected = order;
  expected.push_back(order.front());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(afterShiftTab, runButton);
  EXPECT_EQ(leftCommand, templateView);
  EXPECT_EQ(command, L"ffmpeg");
  EXPECT_TRUE(settingsShown);
  EXPECT_EQ(settingsBack, topMostCheck);
}

// Pictures of the running program for a person to look at; skipped unless
// MUXBRISK_SCREENSHOT_DIR names a folder.
TEST_F(Win32AppScenario, Screenshots) {
  const std::string dir = screenshotDir();
  if (dir.empty()) GTEST_SKIP() << "MUXBRISK_SCREENSHOT_DIR is not set";
  session([&] {
    pick(jobCombo, 1);
    type(videoPathEdit, L"D:\\\x89C6\x9891\\\x7535\x5F71.mkv");
    type(subtitle1PathEdit, L"D:\\\x89C6\x9891\\\x7535\x5F71.\x7B80\x4F53.srt");
    click(generateButton);
    EXPECT_TRUE(shootWindow(mainWindow(), dir + "/main_window.png"));
    click(settingsToggleButton);
    EXPECT_TRUE(shootWindow(mainWindow(), dir + "/main_window_settings.png"));
    click(helpButton);
    EXPECT_TRUE(shootWindow(mainWindow(), dir + "/main_window_help.png"));
    // The placeholder hints over the fields.
    click(helpCloseButton);
    click(varHintCheck);
    click(settingsToggleButton);
    EXPECT_TRUE(shootWindow(mainWindow(), dir + "/main_window_hints.png"));
  });
}

}  // namespace
}  // namespace ui::win32::testing
