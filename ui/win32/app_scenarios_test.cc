// Muxbrisk's own scenarios on the real Win32 controls: the program runs in
// this process from a directory of the test's own, and a user acts through
// the system's messages (clicks, typing, a list selection, the open-file
// dialog, a drag of files from another program).
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/config_file.h"
#include "app/ids.h"
#include "app/program.h"
#include "app/run_check.h"
#include "media/check.h"
#include "platform/batch_file.h"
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
    setPath(path_);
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

  // A stand-in ffmpeg first on the PATH until the test ends: it notes each
  // start in starts.txt and holds the run until a file named release is
  // made (at most about a minute), then ends well.
  void standInFfmpeg() {
    const fs::path bin = dir_ / L"held";
    fs::create_directories(bin);
    std::ofstream(bin / L"ffmpeg.bat", std::ios::binary)
        << "@echo off\r\necho started>>\"" << (dir_ / L"starts.txt").string() << "\"\r\nset /a n=0\r\n:wait\r\n"
        << "if exist \"" << (dir_ / L"release").string() << "\" goto made\r\nset /a n+=1\r\n"
        << "if %n% lss 60 (ping -n 2 127.0.0.1 >nul & goto wait)\r\nexit /b 1\r\n"
        // Released, it writes its last argument, the file ffmpeg would make.
        << ":made\r\nfor %%a in (%*) do set last=%%a\r\n<nul set /p=made>%last%\r\nexit /b 0\r\n";
    // Found where the window looks for it before a composed run; the checks
    // here ask a stand-in prober.
    std::ofstream(bin / L"ffprobe.bat", std::ios::binary) << "@exit /b 1\r\n";
    setPath(bin.wstring() + L";" + path_);
  }
  static void setPath(const std::wstring& path) {
    SetEnvironmentVariableW(L"PATH", path.c_str());
    _wputenv_s(L"PATH", path.c_str());
  }

  fs::path dir_;
  rt::Runtime* runtime_ = nullptr;
  const std::wstring path_ = _wgetenv(L"PATH") ? _wgetenv(L"PATH") : L"";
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

// A check that always runs: the inputs of these scenarios are not there,
// which the check finds without reading any file.
class CheckWithoutReading final : public media::Prober {
 public:
  bool available() override { return true; }
  media::Probe probe(const std::string&) override { return {}; }
};

// What the message boxes showed when Enter was pressed in them: the last
// one's caption, text, focused button and the style of its 取消 button
// (BS_DEFPUSHBUTTON when it is the default one), and every box's text.
struct EnterInBox {
  std::wstring caption, text, focused;
  LONG cancelStyle = 0;
  std::vector<std::wstring> texts;  // of every box, in order
  std::string picture;  // the first box's picture in MUXBRISK_SCREENSHOT_DIR, if set
  bool done = false;
  HWND last = nullptr;
};
EnterInBox* t_enter = nullptr;

// Finds the shown message box of this thread, notes what it shows, takes its
// picture and presses Enter on the focused button, as the keyboard does.
// Called by a timer of the thread, which the box's own loop serves.
void CALLBACK pressEnterInBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND w, LPARAM found) -> BOOL {
        if (className(w) != L"#32770" || !IsWindowVisible(w)) return TRUE;
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&box));
  if (!box || !t_enter || box == t_enter->last) return;
  EnterInBox& seen = *t_enter;
  seen.last = box;
  seen.caption = textOf(box);
  seen.text = textOf(GetDlgItem(box, 0xFFFF));
  seen.focused = GetFocus() ? textOf(GetFocus()) : L"";
  seen.cancelStyle = GetDlgItem(box, IDCANCEL) ? GetWindowLongW(GetDlgItem(box, IDCANCEL), GWL_STYLE) : 0;
  if (const std::string dir = screenshotDir(); seen.texts.empty() && !dir.empty() && !seen.picture.empty()) {
    EXPECT_TRUE(shootWindow(box, dir + "/" + seen.picture));
  }
  seen.texts.push_back(seen.text);
  seen.done = true;
  HWND target = GetFocus() ? GetFocus() : box;
  PostMessageW(target, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(target, WM_KEYUP, VK_RETURN, 0xC0000001);
}

// The check before a run finds an error (the inputs are not there) and the
// output is there, or not: Enter in the question presses 取消, the button
// that has the focus, so nothing runs and the output stays as it was.
TEST_F(Win32AppScenario, EnterInTheQuestionAfterAnErrorRunsNothingAndKeepsTheOutput) {
  CheckWithoutReading check;
  app::setRunProber(&check);
  standInFfmpeg();
  const fs::path output = dir_ / L"video_out.mkv";
  const std::string batch = *platform::batchFilePath();
  struct Case {
    const char* name;
    bool outputThere;
    const wchar_t* lastLine;
    const char* picture;
  };
  const Case cases[] = {
      {"the output is there", true, L"\x53D6\x6D88\xFF1A\x8FD4\x56DE\xFF0C\x4E0D\x8FD0\x884C",
       "check_error_output_exists_win32.png"},
      {"no output yet", false,
       L"\x786E\x5B9A\xFF1A\x4ECD\x7136\x8FD0\x884C\r\n\x53D6\x6D88\xFF1A\x8FD4\x56DE\xFF0C\x4E0D\x8FD0\x884C",
       "check_error_win32.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(output);
    if (c.outputThere) std::ofstream(output, std::ios::binary) << "a good output";
    fs::remove(platform::gbkToWide(batch));
    EnterInBox seen;
    seen.picture = c.picture;
    t_enter = &seen;
    session([&] {
      type(videoPathEdit, (dir_ / L"video.mkv").wstring());
      type(subtitle1PathEdit, (dir_ / L"sub.srt").wstring());
      click(generateButton);
      const UINT_PTR timer = SetTimer(nullptr, 0, 50, pressEnterInBox);
      click(runButton);
      KillTimer(nullptr, timer);
    });
    t_enter = nullptr;
    ASSERT_TRUE(seen.done) << "no question";
    EXPECT_EQ(seen.caption, L"----> \x8FD0\x884C\x524D\x68C0\x67E5 <----");
    const std::wstring last = c.lastLine;
    EXPECT_EQ(seen.text.substr(seen.text.size() - std::min(seen.text.size(), last.size())), last) << seen.text.size();
    EXPECT_EQ(seen.cancelStyle & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "取消 is the default button";
    EXPECT_EQ(seen.focused, L"\x53D6\x6D88");
    EXPECT_FALSE(fs::exists(platform::gbkToWide(batch))) << "nothing ran";
    if (c.outputThere) {
      EXPECT_EQ(readFile(output), "a good output");
    }
  }
  app::setRunProber(nullptr);
}

// A double-click on 运行 while nothing else runs: the first click starts the
// run, the second finds its output being made, says so and starts nothing.
// A stand-in ffmpeg first on the PATH holds the run until the test lets it
// end, and counts its starts.
TEST_F(Win32AppScenario, ADoubleClickOnRunMakesTheOutputOnce) {
  const fs::path release = dir_ / L"release", starts = dir_ / L"starts.txt";
  standInFfmpeg();
  const std::wstring output = (dir_ / L"video_out.mkv").wstring();
  EnterInBox seen;
  t_enter = &seen;
  session([&] {
    type(videoPathEdit, file(L"video.mkv"));
    type(subtitle1PathEdit, file(L"sub.srt"));
    click(generateButton);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, pressEnterInBox);
    // The mouse's double-click, as the system delivers it to the button.
    HWND run = hwnd(runButton);
    RECT r{};
    GetClientRect(run, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(run, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(run, WM_LBUTTONUP, 0, at);
    PostMessageW(run, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(run, WM_LBUTTONUP, 0, at);
    settle(1500);
    std::ofstream(release) << "x";
    settle(3000);
    KillTimer(nullptr, timer);
  });
  t_enter = nullptr;
  // The end of the run may be told of after it.
  ASSERT_GE(seen.texts.size(), 1u);
  EXPECT_LE(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[0].rfind(L"\x8FD9\x4E2A\x8F93\x51FA\x6587\x4EF6\x6B63\x5728\x7531\x4E0A\x4E00\x6B21\x8FD0\x884C\x751F\x6210\xFF1A\r\n" +
                                output + L"\r\n", 0),
            0u)
      << seen.texts[0].size();
  EXPECT_EQ(readFile(starts), "started\r\n") << "one ffmpeg started";
}

// No ffmpeg beside the program nor on the PATH (nor ffprobe): 运行 says so,
// and where to put them, before anything runs.
TEST_F(Win32AppScenario, AMissingFfmpegIsSaidWithWhereToPutIt) {
  const fs::path empty = dir_ / L"nothing-here";
  fs::create_directories(empty);
  setPath(empty.wstring());
  const std::string batch = *platform::batchFilePath();
  fs::remove(platform::gbkToWide(batch));
  EnterInBox seen;
  seen.picture = "ffmpeg_missing_win32.png";
  t_enter = &seen;
  session([&] {
    type(videoPathEdit, (dir_ / L"video.mkv").wstring());
    type(subtitle1PathEdit, (dir_ / L"sub.srt").wstring());
    click(generateButton);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, pressEnterInBox);
    click(runButton);
    KillTimer(nullptr, timer);
  });
  t_enter = nullptr;
  setPath(path_);
  ASSERT_EQ(seen.texts.size(), 1u);
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  EXPECT_EQ(seen.caption, L"----> \x51FA\x9519\x5566 <----");
  EXPECT_EQ(seen.text, L"\x627E\x4E0D\x5230 ffmpeg \x548C ffprobe\xFF0C\x547D\x4EE4\x6CA1\x6709\x8FD0\x884C\x3002\r\n\r\n"
                       L"\x8BF7\x628A ffmpeg.exe \x548C ffprobe.exe \x653E\x5728\x672C\x7A0B\x5E8F\x6240\x5728\x7684\x6587\x4EF6\x5939\xFF1A\r\n" +
                           fs::path(exe).parent_path().wstring());
  EXPECT_FALSE(fs::exists(platform::gbkToWide(batch))) << "nothing ran";
}

// A check that reads a .srt file as SRT subtitles, a run's temporary file as
// the MP4 it makes, and any other as an MP4 video with sound.
class ReadsAsMp4 final : public media::Prober {
 public:
  bool available() override { return true; }
  media::Probe probe(const std::string& path) override {
    media::Probe p;
    p.started = p.readable = true;
    if (path.size() > 4 && path.substr(path.size() - 4) == ".srt") {
      p.format["format_name"] = "srt";
      p.streams = {{{"codec_type", "subtitle"}, {"codec_name", "subrip"}}};
    } else if (path.find(".muxbrisk-part-") != std::string::npos) {
      // What the run made: the film and its subtitle.
      p.format["format_name"] = "mov,mp4,m4a,3gp,3g2,mj2";
      p.streams = {{{"codec_type", "video"}, {"codec_name", "h264"}},
                   {{"codec_type", "audio"}, {"codec_name", "aac"}},
                   {{"codec_type", "subtitle"}, {"codec_name", "mov_text"}, {"tags.language", "eng"}}};
    } else {
      p.format["format_name"] = "mov,mp4,m4a,3gp,3g2,mj2";
      p.streams = {{{"codec_type", "video"}, {"codec_name", "h264"}}, {{"codec_type", "audio"}, {"codec_name", "aac"}}};
    }
    return p;
  }
};

// A euro sign in the names (code page 936's byte 0x80) is a character like
// any other: the command box shows it, the check finds the input, the
// question about the output that is there names it, the run gets it and its
// end is said.
TEST_F(Win32AppScenario, AEuroSignInANameIsACharacterLikeAnyOther) {
  ReadsAsMp4 check;
  app::setRunProber(&check);
  standInFfmpeg();
  const std::wstring video = file(L"music \u20AC.mp4"), subtitle = file(L"\u20AC.srt");
  const fs::path output = dir_ / L"music \u20AC_out.mp4";
  std::ofstream(output, std::ios::binary) << "old";
  std::wstring command;
  EnterInBox seen;
  seen.picture = "euro_question_win32.png";
  t_enter = &seen;
  session([&] {
    type(videoPathEdit, video);
    type(subtitle1PathEdit, subtitle);
    click(generateButton);
    command = text(commandEdit);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, pressEnterInBox);
    click(runButton);
    std::ofstream(dir_ / L"release") << "x";
    for (int i = 0; i < 300 && seen.texts.size() < 3; ++i) settle(50);
    KillTimer(nullptr, timer);
  });
  t_enter = nullptr;
  app::setRunProber(nullptr);
  EXPECT_NE(command.find(L"\"" + video + L"\""), std::wstring::npos) << "the command box shows the name";
  EXPECT_NE(command.find(output.wstring()), std::wstring::npos) << "the output's name is made from the video's";
  ASSERT_EQ(seen.texts.size(), 3u) << "the check's cure (MP4's titles), the output, then the end of the run";
  // The check: what it found (no missing input), with a cure Enter does not
  // take (否: the command as it stands); then the output that is there.
  EXPECT_EQ(seen.texts[0].find(L"\x8F93\x5165\x6587\x4EF6\x4E0D\x5B58\x5728"), std::wstring::npos) << "the input is found";
  EXPECT_NE(seen.texts[0].find(L"\x4FEE\x6B63\x540E\x8FD0\x884C"), std::wstring::npos) << "修正后运行 is offered";
  EXPECT_NE(seen.texts[1].find(L"\x8F93\x51FA\x6587\x4EF6\x5DF2\x7ECF\x5B58\x5728\xFF1A\r\n" + output.wstring()),
            std::wstring::npos);
  // The end: the run went well and made the output, which ffprobe checked.
  EXPECT_EQ(seen.texts[2], L"\x8FD0\x884C\x6210\x529F\xFF0C" L"ffprobe \x68C0\x67E5\x4E86\x8F93\x51FA\x6587\x4EF6"
                           L"\x4E2D\x7684\x6D41\x3002\r\n\x8F93\x51FA\x6587\x4EF6\xFF1A" + output.wstring());
  EXPECT_EQ(readFile(dir_ / L"starts.txt"), "started\r\n");
  EXPECT_EQ(readFile(output), "made") << "the run's file took the output's name";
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
