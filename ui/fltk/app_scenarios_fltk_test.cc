// The real program on the real widgets: Muxbrisk starts from a directory of
// the test's own, a user works its main window through FLTK's own event
// handling (clicks, keys, a dropped file), and the results are read back
// from the widgets and from data.ini.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ids.h"
#include "app/program.h"
#include "app/update_source.h"
#include "platform/environment.h"
#include "platform/batch_file.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/terminal.h"
#include "ui/fltk/fltk_backend.h"
#include "ui/fltk/fltk_control.h"
#include "ui/fltk/fltk_test_support.h"
#include "ui/fltk/simulated_input.h"
#include "runtime/frame/runtime.h"
#include "platform/ini_file.h"
#include "tests/support/page_server.h"

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace ui::fltk::testing {
namespace {

using namespace app::main_ids;

// Reads and closes the next message box. The box runs a loop of its own:
// it is read and closed from a timer of that loop.
struct MessageBoxWatch {
  std::string caption, text;
  bool done = false;
  MessageBoxWatch() { Fl::add_timeout(0.02, look, this); }
  ~MessageBoxWatch() { Fl::remove_timeout(look, this); }
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  static void look(void* self) {
    auto* seen = static_cast<MessageBoxWatch*>(self);
    Fl_Window* box = Fl::modal();
    if (!box) {
      Fl::repeat_timeout(0.02, look, self);
      return;
    }
    seen->caption = box->label() ? box->label() : "";
    // The text is the label, not drawn as one, of the box's text area.
    for (int i = 0; i < box->children(); ++i)
      if (const char* label = box->child(i)->label(); label && box->child(i)->labeltype() == FL_NO_LABEL)
        seen->text = label;
    seen->done = true;
    box->do_callback();  // closed with its close box
  }
};

// Presses a key (Enter unless told) in every message box that shows while it
// lives, as a user does, after noting what the box shows: its caption, its
// text, the button that has the focus (of the last box), every box's text,
// and a picture of the one numbered `pictureAt` (1: the first) in
// MUXBRISK_SCREENSHOT_DIR (as `picture`) when that is set.
struct MessageBoxEnter {
  std::string caption, text, focused, picture;
  std::vector<std::string> texts;
  int key = FL_Enter;
  size_t pictureAt = 1;
  bool done = false;
  std::string path = platform::environmentValue("PATH").value_or("");
  explicit MessageBoxEnter(std::string pictureName = {}, int pressed = FL_Enter, size_t pictured = 1)
      : picture(std::move(pictureName)), key(pressed), pictureAt(pictured) {
    Fl::add_timeout(0.02, look, this);
  }
  ~MessageBoxEnter() { Fl::remove_timeout(look, this); }
  MessageBoxEnter(const MessageBoxEnter&) = delete;
  MessageBoxEnter& operator=(const MessageBoxEnter&) = delete;

  static void look(void* self) {
    auto* seen = static_cast<MessageBoxEnter*>(self);
    Fl::repeat_timeout(0.02, look, self);
    Fl_Window* box = Fl::modal();
    if (!box || !box->shown() || box->damage()) return;
    seen->caption = box->label() ? box->label() : "";
    for (int i = 0; i < box->children(); ++i)
      if (const char* label = box->child(i)->label(); label && box->child(i)->labeltype() == FL_NO_LABEL)
        seen->text = label;
    seen->texts.push_back(seen->text);
    if (Fl_Widget* f = Fl::focus(); f && box->contains(f) && f->label()) seen->focused = f->label();
    const char* dir = std::getenv("MUXBRISK_SCREENSHOT_DIR");
    if (dir && *dir && !seen->picture.empty() && seen->texts.size() == seen->pictureAt) {
      Fl::flush();
      XSync(fl_display, False);
      char id[32];
      std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(fl_xid(box)));
      // On the PATH of the test's start: a case may have emptied it.
      const std::string command = "export PATH='" + seen->path + "'; import -window " + id + " '" + dir + "/" +
                                  seen->picture + "'";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    seen->done = true;
    pressKey(*box, seen->key);
  }
};

class AppScenarios : public ::testing::Test {
 protected:
  AppScenarios() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("muxbrisk-fltk-app-" + std::to_string(platform::processId())) / info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto runtimeDir = dir / "runtime";
    std::filesystem::create_directory(runtimeDir);
    std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
    platform::setEnvironment("XDG_RUNTIME_DIR", runtimeDir.string());
    // A run opens no terminal, whatever the machine has installed; the
    // interpreter is the one of this build.
    platform::posix::setTerminalOverride("");
    platform::posix::setBatchRunnerPath(MUXBRISK_BATCH_RUNNER);
  }

  ~AppScenarios() override {
    finish();
    platform::posix::setTerminalOverride(std::nullopt);
    platform::posix::setBatchRunnerPath("");
    std::error_code ignored;
    std::filesystem::remove_all(dir.parent_path(), ignored);
  }

  // Starts the program as its entry routine does, up to the message loop,
  // and waits until the main window shows on the display.
  void start() {
    scope.emplace(app::muxbriskProgram(), ui::nativeBackend(), (dir / "muxbrisk").string());
    rt::Api api;
    api.initialise();
    app::initGlobals();
    api.registerExitRoutine(app::releaseGlobals);
    ASSERT_TRUE(api.loadStartupWindow(app::kMainWindow));
    Fl_Window* w = &win();
    ASSERT_TRUE(pumpUntil([&] { return mapped(*w) && !w->damage(); }, 10000)) << "main window not drawn";
    pump(30);
  }

  // The user closes the main window; the exit routines run.
  void finish() {
    if (!scope) return;
    if (auto* live = scope->get().openWindow(app::kMainWindow)) scope->get().closeWindow(*live);
    pump();
    EXPECT_EQ(scope->get().openWindow(app::kMainWindow), nullptr);
    scope->get().exitSequence();
    scope.reset();
  }

  static bool mapped(Fl_Window& w) {
    if (!w.shown()) return false;
    XWindowAttributes a;
    return XGetWindowAttributes(fl_display, fl_xid(&w), &a) && a.map_state == IsViewable;
  }

  void pump(int milliseconds = 0) { pumpEvents(milliseconds); }
  bool pumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    return pumpEventsUntil(done, milliseconds);
  }

  FltkControl* control(rt::Id id) {
    auto* live = scope->get().openWindow(app::kMainWindow);
    if (!live) return nullptr;
    auto* c = live->find(id);
    return c ? static_cast<FltkControl*>(c->native()) : nullptr;
  }
  Fl_Widget& widget(rt::Id id) {
    FltkControl* c = control(id);
    EXPECT_NE(c, nullptr) << id;
    EXPECT_NE(c->widget(), nullptr) << id;
    return *c->widget();
  }
  Fl_Window& win() { return *control(0)->widget()->as_window(); }
  // What the user sees of a component: shown, all its parents included.
  bool shown(rt::Id id) { return widget(id).visible_r(); }
  // The text a widget holds, as the system keeps it (GBK).
  std::string commandText() {
    auto* editor = dynamic_cast<Fl_Text_Editor*>(&widget(commandEdit));
    EXPECT_NE(editor, nullptr);
    if (!editor) return {};
    char* utf8 = editor->buffer()->text();
    std::string text = gbk(utf8);
    std::free(utf8);
    return text;
  }

  void clickOn(rt::Id id) {
    click(widget(id));
    pump();
  }

  std::string configPath() const { return (dir / "data.ini").string(); }
  std::string readConfig() const {
    std::ifstream in(configPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string stored(const char* section, const char* key) const {
    return platform::readConfigItem(configPath(), section, key);
  }

  // The twenty components a job's groups enable, by the state key they
  // are stored under.
  const std::vector<std::pair<std::string, rt::Id>> stateComponents = {
      {"A+", videoPickButton},     {"A", videoPathEdit},      {"B+", coverPickButton},    {"B", coverPathEdit},
      {"C+", audio1PickButton},    {"C", audio1PathEdit},     {"D+", audio2PickButton},   {"D", audio2PathEdit},
      {"E+", subtitle1PickButton}, {"E", subtitle1PathEdit},  {"F+", subtitle2PickButton}, {"F", subtitle2PathEdit},
      {"Y1+", audio1LangCombo},    {"Y1", audio1TitleEdit},   {"Y2+", audio2LangCombo},   {"Y2", audio2TitleEdit},
      {"Z1+", subtitle1LangCombo}, {"Z1", subtitle1TitleEdit}, {"Z2+", subtitle2LangCombo}, {"Z2", subtitle2TitleEdit},
  };

  // Whether exactly the components of the groups `letters` are active.
  void expectActiveGroups(const std::string& letters) {
    for (const auto& [key, id] : stateComponents) {
      std::string letter = key[0] == 'Y' ? (key[1] == '1' ? "C" : "D")
                           : key[0] == 'Z' ? (key[1] == '1' ? "E" : "F")
                                           : key.substr(0, 1);
      EXPECT_EQ(widget(id).active() != 0, letters.find(letter) != std::string::npos) << key;
    }
  }

  // A file manager drops `uri` on the middle of a component; false when the
  // window refused the drop.
  bool dropOn(rt::Id id, std::string uri) {
    Fl_Widget& target = widget(id);
    int x = target.x() + target.w() / 2, y = target.y() + target.h() / 2;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = win().x() + x;
    Fl::e_y_root = win().y() + y;
    Fl::handle(FL_DND_ENTER, &win());
    Fl::handle(FL_DND_DRAG, &win());
    if (!Fl::handle(FL_DND_RELEASE, &win())) {
      Fl::handle(FL_DND_LEAVE, &win());
      return false;
    }
    Fl::e_text = uri.data();
    Fl::e_length = static_cast<int>(uri.size());
    Fl::belowmouse()->handle(FL_PASTE);
    pump();
    return true;
  }

  // The pixels of a widget's rectangle as the window shows them.
  std::vector<uchar> pixelsOf(const Fl_Widget& w) {
    Fl::flush();
    win().make_current();
    std::vector<uchar> p(static_cast<size_t>(w.w() * w.h() * 3));
    fl_read_image(p.data(), w.x(), w.y(), w.w(), w.h());
    return p;
  }
  // Whether anything of the help page shows where its button lies: the
  // window looks the same there with the page hidden.
  bool helpPageShows() {
    Fl_Widget& button = widget(helpCloseButton);
    auto seen = pixelsOf(button);
    rt::Api api;
    api.writeBool({app::kMainWindow, helpPage}, rt::common::Visible, false);
    pump(20);
    auto without = pixelsOf(button);
    api.writeBool({app::kMainWindow, helpPage}, rt::common::Visible, true);
    pump(20);
    return seen != without;
  }
  rt::Id focused() {
    for (rt::Id id : {videoPickButton, videoPathEdit, coverPickButton, coverPathEdit, audio1PickButton,
                      audio1PathEdit, audio2PickButton, audio2PathEdit, subtitle1PickButton, subtitle1PathEdit,
                      subtitle2PickButton, subtitle2PathEdit, audio1LangCombo, audio1TitleEdit, subtitle1LangCombo,
                      subtitle1TitleEdit, audio2LangCombo, audio2TitleEdit, subtitle2LangCombo, subtitle2TitleEdit,
                      commandEdit, templateView, settingsToggleButton, jobCombo, generateButton, runButton,
                      helpCloseButton, helpTextEdit, helpButton, topMostCheck, autoCloseCheck, varHintCheck,
                      updateReminderCheck, progressInWindowCheck})
      if (control(id)->hasFocus()) return id;
    return 0;
  }

  std::filesystem::path dir;
  std::optional<rt::RuntimeScope> scope;
};

TEST_F(AppScenarios, FirstStartWritesTheFileAndShowsJobOneWithItsGroups) {
  ASSERT_FALSE(std::filesystem::exists(configPath()));
  start();
  EXPECT_EQ(readConfig().size(), 2180u);
  EXPECT_EQ(stored("当前选择", "now"), "1");
  rt::Api api;
  EXPECT_EQ(api.readInt({app::kMainWindow, jobCombo}, rt::combo::CurrentIndex), 1);
  EXPECT_EQ(api.readText({app::kMainWindow, jobCombo}, rt::combo::Content), "1 添加单字幕");
  expectActiveGroups("AE");
  EXPECT_TRUE(shown(tracksGroup));
  EXPECT_FALSE(shown(settingsGroup));
  finish();
  EXPECT_EQ(readConfig().size(), 2180u) << "closing rewrites nothing";
}

TEST_F(AppScenarios, CoverJobChosenInTheListComposesFromADropAndATypedPath) {
  start();
  // Open the job list with its drop button, point at the first job, click.
  Fl_Widget& field = widget(jobCombo);
  click(field, field.w() - 5, field.h() / 2);
  Fl_Window* list = Fl::grab();
  ASSERT_NE(list, nullptr) << "the job list did not open";
  pump(30);
  auto* rows = dynamic_cast<Fl_Browser*>(list->child(0));
  ASSERT_NE(rows, nullptr);
  int at = -1;
  for (int y = 2; y < list->h() - 2 && at < 0; ++y) {
    moveTo(*list, list->w() / 2, y);
    if (rows->value() == 1) at = y;
  }
  ASSERT_GE(at, 0) << "the first job is not in the open list";
  clickAt(*list, list->w() / 2, at);
  EXPECT_EQ(Fl::grab(), nullptr);
  pump();
  rt::Api api;
  EXPECT_EQ(api.readInt({app::kMainWindow, jobCombo}, rt::combo::CurrentIndex), 0);
  expectActiveGroups("AB");
  EXPECT_EQ(stored("当前选择", "now"), "0");
  for (const auto& [key, id] : stateComponents) {
    bool on = key == "A+" || key == "A" || key == "B+" || key == "B";
    EXPECT_EQ(stored("当前状态", key.c_str()), on ? "1" : "0") << key;
  }

  // A file manager drops a video on its box.
  ASSERT_TRUE(dropOn(videoPathEdit, "file:///tmp/%E8%A7%86%E9%A2%91/a.mkv\r\n")) << "the video box refused the drop";
  EXPECT_EQ(api.readText({app::kMainWindow, videoPathEdit}, rt::edit::Content), "/tmp/视频/a.mkv");

  // The cover path is typed in.
  clickOn(coverPathEdit);
  typeText(win(), u(u8"/p/封面.jpg"));
  pump();
  clickOn(generateButton);
  const std::string expected =
      "ffmpeg -i /tmp/视频/a.mkv -i /p/封面.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y "
      "/tmp/视频/a_out.mkv";
  EXPECT_EQ(commandText(), expected);
  EXPECT_EQ(api.readText({app::kMainWindow, commandEdit}, rt::edit::Content), expected);
}

TEST_F(AppScenarios, SettingsSwitchAndVariableHintsShowAndStore) {
  start();
  ASSERT_EQ(stored("配置", "var"), "0");
  clickOn(settingsToggleButton);
  EXPECT_TRUE(shown(settingsGroup));
  EXPECT_FALSE(shown(tracksGroup));
  EXPECT_TRUE(shown(varHintCheck));
  for (rt::Id label : app::kHintLabels) EXPECT_FALSE(shown(label)) << label;

  clickOn(varHintCheck);
  EXPECT_TRUE(rt::Api().readBool({app::kMainWindow, varHintCheck}, rt::check::Checked));
  EXPECT_EQ(stored("配置", "var"), "1");
  // The hints over the paths show at once; those over the tracks with them.
  EXPECT_TRUE(shown(videoVarLabel));
  EXPECT_FALSE(shown(subtitle2TitleVarLabel));

  clickOn(settingsToggleButton);
  EXPECT_FALSE(shown(settingsGroup));
  EXPECT_TRUE(shown(tracksGroup));
  for (rt::Id label : app::kHintLabels) EXPECT_TRUE(shown(label)) << label;
}

TEST_F(AppScenarios, TypingIntoTheJobListLeavesNoJobSoGenerateComposesNothing) {
  start();
  rt::Api api;
  api.writeText({app::kMainWindow, videoPathEdit}, rt::edit::Content, "/v/a.mp4");
  api.writeText({app::kMainWindow, subtitle1PathEdit}, rt::edit::Content, "/s/a.srt");
  clickOn(generateButton);
  ASSERT_NE(commandText(), "");
  Fl_Widget& field = widget(jobCombo);
  click(field, 20);  // into the text, away from the drop button
  typeText(win(), "9");
  pump();
  EXPECT_EQ(api.readInt({app::kMainWindow, jobCombo}, rt::combo::CurrentIndex), -1);
  MessageBoxWatch seen;
  clickOn(generateButton);
  EXPECT_TRUE(pumpUntil([&] { return seen.done; }, 20000)) << "no message box";
  EXPECT_EQ(seen.text, u(u8"请先在列表中选择一个项目。"));
  EXPECT_EQ(commandText(), "");
  // Choosing with the keys selects a job again.
  control(jobCombo)->focus();
  pressKey(win(), FL_Down);
  pump(30);
  EXPECT_EQ(api.readInt({app::kMainWindow, jobCombo}, rt::combo::CurrentIndex), 0);
}

TEST_F(AppScenarios, ADisabledPathBoxRefusesDrops) {
  start();  // job 1: the cover group is disabled
  ASSERT_FALSE(widget(coverPathEdit).active());
  EXPECT_FALSE(dropOn(coverPathEdit, "file:///p/c.jpg\r\n"));
  rt::Api api;
  EXPECT_EQ(api.readText({app::kMainWindow, coverPathEdit}, rt::edit::Content), "");
  EXPECT_EQ(api.readText({app::kMainWindow, coverDirEdit}, rt::edit::Content), "");
  EXPECT_TRUE(dropOn(subtitle1PathEdit, "file:///s/one.srt\r\n"));
  EXPECT_EQ(api.readText({app::kMainWindow, subtitle1PathEdit}, rt::edit::Content), "/s/one.srt");
}

TEST_F(AppScenarios, EditingAPathBoxUnderTheHintsLeavesTheHintsWhole) {
  start();
  clickOn(settingsToggleButton);
  clickOn(varHintCheck);
  clickOn(settingsToggleButton);
  ASSERT_TRUE(shown(videoVarLabel));
  const rt::Id hints[] = {videoVarLabel, outputVarLabel};
  std::vector<std::vector<uchar>> before;
  for (rt::Id hint : hints) before.push_back(pixelsOf(widget(hint)));
  clickOn(videoPathEdit);
  typeText(win(), "/home/user/films/a/rather/long/folder/name/movie.mkv");
  pump(20);
  for (int i = 0; i < 6; ++i) pressKey(win(), FL_BackSpace);
  pressKey(win(), FL_Home);
  pump(20);
  for (size_t i = 0; i < std::size(hints); ++i) EXPECT_EQ(pixelsOf(widget(hints[i])), before[i]) << hints[i];
}

TEST_F(AppScenarios, WithoutATerminalTheWindowSaysHowTheRunEnded) {
  // No terminal emulator (the fixture pins none); the command uses the
  // shell's own commands only.
  start();
  rt::Api().writeText({app::kMainWindow, commandEdit}, rt::edit::Content, "");
  clickOn(commandEdit);
  typeText(win(), u(u8"printf 转码失败; false"));
  MessageBoxWatch seen;
  clickOn(runButton);
  EXPECT_TRUE(pumpUntil([&] { return seen.done; }, 20000)) << "no message box";
  EXPECT_EQ(seen.caption, u(u8"----> 运行结束 <----"));
  std::string text = seen.text;
  // The exit code, then the end of the output (the console's echo of the
  // command line comes first).
  EXPECT_EQ(text.rfind(u(u8"命令运行失败（退出码 1）。\n\n最后的输出：\n"), 0), 0u) << text;
  // The failed run pauses its console: the prompt follows the output.
  const std::string end = u(u8"\n转码失败请按任意键继续. . .");
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), end.size())), end) << text;
}

// The check before a run finds an error (the inputs are not there) and the
// output is there, or not: Enter in the question presses 取消, which has the
// focus, so nothing runs and the output stays as it was.
TEST_F(AppScenarios, EnterInTheQuestionAfterAnErrorRunsNothingAndKeepsTheOutput) {
  start();
  const std::string video = (dir / "video.mkv").string(), output = (dir / "video_out.mkv").string();
  clickOn(videoPathEdit);
  typeText(win(), video);
  clickOn(subtitle1PathEdit);
  typeText(win(), (dir / "sub.srt").string());
  clickOn(generateButton);
  ASSERT_NE(commandText().find(output), std::string::npos) << commandText();
  const std::string batch = *platform::batchFilePath();
  struct Case {
    const char* name;
    bool outputThere;
    const char8_t* lastLine;
    const char* picture;
  };
  const Case cases[] = {
      {"the output is there", true, u8"取消：返回，不运行", "check_error_output_exists_fltk.png"},
      {"no output yet", false, u8"确定：仍然运行\n取消：返回，不运行", "check_error_fltk.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(output);
    if (c.outputThere) std::ofstream(output, std::ios::binary) << "a good output";
    std::filesystem::remove(batch);
    MessageBoxEnter enter(c.picture);
    clickOn(runButton);
    ASSERT_TRUE(pumpUntil([&] { return enter.done; }, 20000)) << "no question";
    pump(50);
    EXPECT_EQ(enter.caption, u(u8"----> 运行前检查 <----"));
    EXPECT_NE(enter.text.find(u(u8"错误：输入文件不存在：")), std::string::npos) << enter.text;
    const std::string last = u(c.lastLine);
    EXPECT_EQ(enter.text.substr(enter.text.size() - std::min(enter.text.size(), last.size())), last) << enter.text;
    EXPECT_EQ(enter.focused, u(u8"取消"));
    EXPECT_EQ(Fl::modal(), nullptr) << "Enter closed the question";
    EXPECT_FALSE(std::filesystem::exists(batch)) << "nothing ran";
    if (c.outputThere) {
      std::ifstream in(output, std::ios::binary);
      std::stringstream kept;
      kept << in.rdbuf();
      EXPECT_EQ(kept.str(), "a good output");
    }
  }
}

// Space on a focused 运行 asks the check's question, which the next Space
// answers (确定: the run starts); 运行 pressed again while the run makes
// its output, and again, says so each time and starts nothing. One run. A stand-in ffmpeg
// first on the PATH holds the run until the test lets it end, and counts
// its starts.
TEST_F(AppScenarios, SpacePressedAgainAndAgainOnRunMakesTheOutputOnce) {
  const auto bin = dir / "held", release = dir / "release", starts = dir / "starts";
  // Never made: the run lasts until the test's folder goes.
  std::filesystem::create_directories(bin);
  // Real inputs, which the check before the run reads with ffprobe.
  const std::string video = (dir / "video.mp4").string(), subtitle = (dir / "sub.srt").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i testsrc=d=0.2:s=32x32:r=5 -f lavfi -i sine=d=0.2 -c:v mpeg4 "
                         "-c:a aac -shortest '" + video + "'").c_str()),
            0);
  std::ofstream(subtitle) << "1\n00:00:00,000 --> 00:00:00,100\nhi\n";
  // The check asks the ffmpeg on hand for its version once: answered at
  // once, and not counted as a run.
  std::ofstream(bin / "ffmpeg") << "#!/bin/sh\n[ \"$1\" = -version ] && { echo 'ffmpeg version 5.1'; exit 0; }\n"
                                << "echo started >> '" << starts.string() << "'\ni=0\n"
                                << "while [ -d '" << dir.string() << "' ] && [ ! -e '" << release.string()
                                << "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\n";
  std::filesystem::permissions(bin / "ffmpeg", std::filesystem::perms::owner_all);
  const std::string path = platform::environmentValue("PATH").value_or("");
  platform::setEnvironment("PATH", bin.string() + ":" + path);
  start();
  clickOn(videoPathEdit);
  typeText(win(), video);
  clickOn(subtitle1PathEdit);
  typeText(win(), subtitle);
  clickOn(generateButton);
  const std::string output = (dir / "video_out.mp4").string();
  ASSERT_NE(commandText().find(output), std::string::npos) << commandText();
  const std::string batch = *platform::batchFilePath();
  {
    MessageBoxEnter keys("run_twice_fltk.png", ' ', 2);
    widget(runButton).take_focus();
    pressKey(win(), ' ');
    // The check's question (a warning about the subtitle's title), whose
    // focused 确定 the next Space presses: the run starts.
    ASSERT_TRUE(pumpUntil([&] { return keys.texts.size() == 1 && !Fl::modal(); }, 20000));
    // The box gave the focus back to no widget: the user clicks 运行 twice.
    for (size_t click = 2; click <= 3; ++click) {
      ui::fltk::click(widget(runButton));
      ASSERT_TRUE(pumpUntil([&] { return keys.texts.size() == click && !Fl::modal(); }, 20000));
    }
    EXPECT_EQ(keys.texts[0].rfind(u(u8"运行前的检查发现：")), 0u) << keys.texts[0];
    for (size_t i = 1; i < keys.texts.size(); ++i)
      EXPECT_EQ(keys.texts[i].rfind(u(u8"这个输出文件正在由上一次运行生成：\n") + output + "\n", 0), 0u) << keys.texts[i];
    EXPECT_EQ(keys.caption, u(u8"----> 提示 <----"));
  }
  std::ifstream in(starts);
  std::stringstream started;
  started << in.rdbuf();
  EXPECT_EQ(started.str(), "started\n") << "one run";
  // The run is let be: it ends with the test's folder.
  platform::setEnvironment("PATH", path);
}

// No ffmpeg where the run would look (nor ffprobe): 运行 says so, and what
// to install, before anything runs.
TEST_F(AppScenarios, AMissingFfmpegIsSaidWithWhatToInstall) {
  const auto empty = dir / "nothing-here";
  std::filesystem::create_directories(empty);
  const std::string path = platform::environmentValue("PATH").value_or("");
  start();
  clickOn(videoPathEdit);
  typeText(win(), (dir / "video.mkv").string());
  clickOn(subtitle1PathEdit);
  typeText(win(), (dir / "sub.srt").string());
  clickOn(generateButton);
  const std::string batch = *platform::batchFilePath();
  std::filesystem::remove(batch);
  MessageBoxEnter enter("ffmpeg_missing_fltk.png");
  platform::setEnvironment("PATH", empty.string());
  clickOn(runButton);
  const bool shown = pumpUntil([&] { return enter.done && !Fl::modal(); }, 20000);
  platform::setEnvironment("PATH", path);
  ASSERT_TRUE(shown) << "no message";
  EXPECT_EQ(enter.caption, u(u8"----> 出错啦 <----"));
  EXPECT_EQ(enter.text, u(u8"找不到 ffmpeg 和 ffprobe，命令没有运行。\n\n请安装 ffmpeg（它也带有 ffprobe），例如：\nsudo apt install ffmpeg"));
  EXPECT_FALSE(std::filesystem::exists(batch)) << "nothing ran";
}

// The top-level window (the window manager's frame, when there is one) that
// holds `w`, and its place among the root's children: higher is nearer the
// front.
int stackingPlace(Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  for (;;) {
    if (!XQueryTree(fl_display, w, &root, &parent, &children, &count)) return -1;
    if (children) XFree(children);
    if (parent == root) break;
    w = parent;
  }
  if (!XQueryTree(fl_display, root, &root, &parent, &children, &count)) return -1;
  int place = -1;
  for (unsigned int i = 0; i < count; ++i)
    if (children[i] == w) place = static_cast<int>(i);
  if (children) XFree(children);
  return place;
}

// The version check answers while the main window is up; 是 in the
// reminder opens the download window in front of the main window.
TEST_F(AppScenarios, TheUpdateDownloadWindowOpensInFrontOfTheMainWindow) {
  testsupport::PageServer server;
  testsupport::Answer note;
  note.body = "9.9";
  server.answer("/ffmpeg/version.txt", note);
  const app::UpdateSource saved = app::updateSource();
  app::updateSource().host = server.host();
  // The reminder is modal, with a loop of its own: 是 is pressed from a
  // timer of that loop.
  struct Yes {
    std::optional<rt::RuntimeScope>* scope;
    bool pressed = false;
    static void look(void* self) {
      auto* yes = static_cast<Yes*>(self);
      auto* reminder = *yes->scope ? (*yes->scope)->get().openWindow(app::kUpdateReminderWindow) : nullptr;
      auto* button = reminder ? reminder->find(app::reminder_ids::yesButton) : nullptr;
      if (!button) {
        Fl::repeat_timeout(0.02, look, self);
        return;
      }
      static_cast<FltkControl*>(button->native())->widget()->do_callback();
      yes->pressed = true;
    }
  };
  // Set before the start: the answer may come while it still runs.
  Yes yes{&scope};
  Fl::add_timeout(0.02, Yes::look, &yes);
  start();
  const bool opened = pumpUntil([&] {
    auto* download = scope->get().openWindow(app::kUpdateDownloadWindow);
    return yes.pressed && download && mapped(*static_cast<FltkControl*>(download->native())->widget()->as_window());
  }, 20000);
  Fl::remove_timeout(Yes::look, &yes);
  app::updateSource() = saved;
  ASSERT_TRUE(opened) << "no download window";
  pump(100);
  auto* download = scope->get().openWindow(app::kUpdateDownloadWindow);
  Fl_Window& downloadWindow = *static_cast<FltkControl*>(download->native())->widget()->as_window();
  EXPECT_GT(stackingPlace(fl_xid(&downloadWindow)), stackingPlace(fl_xid(&win())));
}

TEST_F(AppScenarios, NothingOfTheHiddenHelpPageShowsOrTakesClicks) {
  start();
  // What job 1 needs, so that 生成 composes without a word.
  rt::Api().writeText({app::kMainWindow, videoPathEdit}, rt::edit::Content, "/v/a.mp4");
  rt::Api().writeText({app::kMainWindow, subtitle1PathEdit}, rt::edit::Content, "/s/a.srt");
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const Step steps[] = {
      {"first click on a path box", [&] { clickOn(videoPathEdit); }},
      {"Tab", [&] { pressKey(win(), FL_Tab); }},
      {"生成", [&] { clickOn(generateButton); }},
      {"a job chosen with the keyboard",
       [&] {
         control(jobCombo)->focus();
         pressKey(win(), FL_Down);
         pump(30);
       }},
      {"a click on the job list's field", [&] { clickOn(jobCombo); }},
  };
  EXPECT_FALSE(helpPageShows()) << "at start";
  for (const auto& step : steps) {
    step.act();
    pump(20);
    EXPECT_FALSE(helpPageShows()) << "after " << step.what;
    EXPECT_NE(focused(), helpCloseButton) << "after " << step.what;
  }
  // A click where the hidden button lies, on an empty part of the working
  // page, reaches nothing below.
  Fl_Widget& hidden = widget(helpCloseButton);
  clickAt(win(), hidden.x() + 10, hidden.y() + hidden.h() - 4);
  pump();
  EXPECT_TRUE(shown(helpPage));
  EXPECT_TRUE(shown(commandEdit));
}

TEST_F(AppScenarios, TheWheelOnTheHelpTextLeavesTheButtonOnTop) {
  start();
  clickOn(settingsToggleButton);
  clickOn(helpButton);
  ASSERT_TRUE(shown(helpCloseButton));
  ASSERT_FALSE(shown(commandEdit));
  Fl_Widget& button = widget(helpCloseButton);
  auto before = pixelsOf(button);
  Fl_Widget& text = widget(helpTextEdit);
  for (int i = 0; i < 3; ++i) {
    turnWheel(win(), text.x() + text.w() / 2, text.y() + text.h() / 2, 3);
    pump(20);
  }
  EXPECT_EQ(pixelsOf(button), before);
  clickOn(helpCloseButton);
  EXPECT_TRUE(shown(commandEdit));
}

TEST_F(AppScenarios, TabFollowsTheReadingOrderAndLeavesTheCommandBox) {
  start();  // job 1: video and subtitle 1
  const std::vector<rt::Id> order = {videoPickButton,    videoPathEdit,      subtitle1PickButton, subtitle1PathEdit,
                                     subtitle1LangCombo, subtitle1TitleEdit, commandEdit,         templateView,
                                     settingsToggleButton, jobCombo,         generateButton,      runButton};
  clickOn(videoPathEdit);
  control(videoPickButton)->focus();
  std::vector<rt::Id> seen{focused()};
  for (size_t i = 0; i < order.size(); ++i) {
    pressKey(win(), FL_Tab);
    seen.push_back(focused());
  }
  std::vector<rt::Id> expected = order;
  expected.push_back(order.front());
  EXPECT_EQ(seen, expected);
  pressKey(win(), FL_Tab, FL_SHIFT);
  EXPECT_EQ(focused(), runButton);

  // Tab in the command box moves on and types nothing.
  rt::Api().writeText({app::kMainWindow, commandEdit}, rt::edit::Content, "");
  clickOn(commandEdit);
  typeText(win(), "ffmpeg");
  pressKey(win(), FL_Tab);
  EXPECT_EQ(focused(), templateView);
  EXPECT_EQ(commandText(), "ffmpeg");
  pressKey(win(), FL_Tab, FL_SHIFT);
  EXPECT_EQ(focused(), commandEdit);

  // The switch, reached with Tab, turns with the space bar.
  control(settingsToggleButton)->focus();
  pressKey(win(), ' ');
  pump();
  EXPECT_TRUE(shown(settingsGroup));
  pressKey(win(), FL_Tab, FL_SHIFT);
  EXPECT_EQ(focused(), templateView);
  std::vector<rt::Id> settings;
  control(commandEdit)->focus();
  for (int i = 0; i < 7; ++i) {
    pressKey(win(), FL_Tab, FL_SHIFT);
    settings.push_back(focused());
  }
  EXPECT_EQ(settings, (std::vector<rt::Id>{topMostCheck, helpButton, updateReminderCheck, progressInWindowCheck,
                                           varHintCheck, autoCloseCheck, subtitle1PathEdit}));
}

}  // namespace
}  // namespace ui::fltk::testing
