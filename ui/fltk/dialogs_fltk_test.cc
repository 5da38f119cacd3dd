// The message box and the open-file dialog, driven as a user would: the
// test acts on the dialog's own widgets from the loop the dialog runs.
#include "platform/files.h"
#include "ui/fltk/fltk_dialogs.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/fltk_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Input.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

namespace ui::fltk::testing {
namespace {

// Each case turns a filter written as description|pattern pairs into the "description\tpattern"
// lines FLTK takes. In the expected results, a description's bracketed pattern list is dropped,
// "*.mkv;*.mp4;*.ts" becomes "*.{mkv,mp4,ts}", "*.*" or a blank pattern becomes "*", and mixed
// patterns are wrapped whole in braces.
TEST(FileFilter, PairsBecomeFltkLines) {
  struct Case {
    const char* what;
    const char* filter;  // GBK
    const char8_t* expected;
  };
  const Case cases[] = {
      {"the program's video filter",
       "视频文件（*.mkv,*.mp4,*.ts）| *.mkv;*.mp4;*.ts| 所有文件（*.*）|*.*||",
       u8"视频文件 \t*.{mkv,mp4,ts}\n所有文件 \t*"},
      {"a description's own bracketed patterns go, FLTK shows them", "Text (*.txt)|*.txt|Old (2019)|*.old",
       u8"Text \t*.txt\nOld (2019)\t*.old"},
      {"one pattern, no closing bars", "字幕|*.SRT", u8"字幕\t*.SRT"},
      {"a name pattern beside extensions", "Readme|readme*;*.txt", u8"Readme\t{readme*,*.txt}"},
      {"an empty pattern takes everything", "Any| ||", u8"Any\t*"},
      {"nothing", "", u8""},
  };
  // SCOPED_TRACE tags any failure with the case's label, so a failing row can be told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fltkFilter(c.filter), u(c.expected));
  }
}

// The braced pattern produced for "*.mkv;*.mp4" must work in fl_filename_match itself. It matches
// extensions in any case, but only at the end of the whole name, so "a.mkv.txt" and a bare "mkv"
// are refused.
TEST(FileFilter, FltkMatchesThePatternsInEitherCase) {
  std::string lines = fltkFilter("视频|*.mkv;*.mp4||");
  // The filter has a single pair, so the text after the first tab is that line's pattern.
  std::string pattern = lines.substr(lines.find('\t') + 1);
  EXPECT_TRUE(fl_filename_match("a.mkv", pattern.c_str()));
  EXPECT_TRUE(fl_filename_match(u(u8"片头.MKV").c_str(), pattern.c_str()));
  EXPECT_TRUE(fl_filename_match("b.Mp4", pattern.c_str()));
  EXPECT_FALSE(fl_filename_match("a.mkv.txt", pattern.c_str()));
  EXPECT_FALSE(fl_filename_match("mkv", pattern.c_str()));
}

// A depth-first search: each child is tested against T and the predicate, then searched inside if
// it is a group, before its next sibling. The default predicate takes any T; nullptr comes back
// when nothing matches.
template <class T>
T* findChild(Fl_Group* g, const std::function<bool(T*)>& match = [](T*) { return true; }) {
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* w = g->child(i);
    if (auto* t = dynamic_cast<T*>(w); t && match(t)) return t;
    if (Fl_Group* inner = w->as_group())
      if (T* found = findChild<T>(inner, match)) return found;
  }
  return nullptr;
}

// Steps that run from the dialog's own loop, each once its window is up. A
// step that never finds its window fails the test and closes the dialogs,
// so the test ends.
class DialogScript {
 public:
  // The dialogs block in their own loops, but FLTK timeouts still fire there, so a script made
  // before the blocking call can act on the dialog while it is up.
  explicit DialogScript(std::vector<std::function<bool()>> steps) : steps_(std::move(steps)) {
    Fl::add_timeout(0.02, tick, this);
  }
  // Removing the timeout stops a tick from reaching a destroyed script.
  ~DialogScript() { Fl::remove_timeout(tick, this); }
  bool finished() const { return next_ == steps_.size(); }

 private:
  // 500 ticks of 0.02 s each make ten seconds.
  static constexpr int kGiveUpTicks = 500;  // ten seconds

  static void tick(void* self) {
    auto* s = static_cast<DialogScript*>(self);
    // A step returns false while its window is missing and is retried on the next tick; only a
    // true return moves on, so steps run strictly in order.
    if (s->next_ < s->steps_.size() && s->steps_[s->next_]()) ++s->next_;
    // Ticks keep counting after the last step, so a script still alive ten seconds after it was
    // made reports a failure too.
    if (++s->ticks_ > kGiveUpTicks) {
      ADD_FAILURE() << "dialog step " << s->next_ << " never found its window, or a dialog stayed open";
      // Windows are gathered first and hidden afterwards, so the walk along
      // first_window/next_window is not disturbed by hiding. Hiding ends the dialogs' loops, so
      // the blocking call returns, and the timer stops because it is not re-armed.
      std::vector<Fl_Window*> shown;
      for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal() || w->non_modal() || findChild<Fl_File_Browser>(w)) shown.push_back(w);
      for (Fl_Window* w : shown) w->hide();
      return;
    }
    // Re-arms the 0.02 s tick for the next step.
    Fl::repeat_timeout(0.02, tick, self);
  }
  std::vector<std::function<bool()>> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
};

// The label must match exactly, '&' shortcut marker included; a null window gives no button.
Fl_Button* buttonLabelled(Fl_Window* w, const char* utf8Label) {
  return w ? findChild<Fl_Button>(w, [&](Fl_Button* b) { return b->label() && std::strcmp(b->label(), utf8Label) == 0; })
           : nullptr;
}

// Presses a button of the modal window once it is there.
std::function<bool()> press(const char8_t* label) {
  // Fl::modal() is the topmost modal window; do_callback runs the button's action without sending
  // any pointer events.
  return [=] {
    Fl_Button* b = buttonLabelled(Fl::modal(), u(label).c_str());
    if (!b) return false;
    b->do_callback();
    return true;
  };
}

class MessageBoxes : public ::testing::Test {
 protected:
  LayoutScene scene;
};

TEST_F(MessageBoxes, ButtonsComeFromTheFlagsAndAnswerWithTheirCodes) {
  std::string caption;
  // The caption is read while the box is still up, from the modal window's label.
  DialogScript script({[&] {
                         if (!Fl::modal()) return false;
                         caption = Fl::modal()->label();
                         return true;
                       },
                       press(u8"否(&N)")});
  EXPECT_EQ(backend().messageBox({"是否现在下载？", "更新", mb::YesNo | mb::IconQuestion, 0}), mb::IdNo);
  EXPECT_EQ(caption, u(u8"更新"));

  // The first script is still alive here, but all its steps are done, so it only counts ticks.
  DialogScript retry({press(u8"重试(&R)")});
  EXPECT_EQ(backend().messageBox({"x", "y", mb::AbortRetryIgnore, 0}), mb::IdRetry);
}

TEST_F(MessageBoxes, AShortTextStillLeavesTheWholeCaptionRoom) {
  int width = 0;
  DialogScript script({[&] {
    if (!Fl::modal()) return false;
    // The width is taken before the step closes the box through the window's own callback.
    width = Fl::modal()->w();
    Fl::modal()->do_callback();
    return true;
  }});
  backend().messageBox({"请生成代码后再尝试！", "----> 出错啦 <----", 0, 0});
  // Measures the caption in the bold 13 px font. The box must be at least that wide plus 96 px,
  // for example 216 px for a caption 120 px wide.
  fl_font(FL_HELVETICA_BOLD, 13);
  // A title bar holds the caption beside an icon and three buttons.
  EXPECT_GE(width, static_cast<int>(fl_width(u(u8"----> 出错啦 <----").c_str())) + 3 * 24 + 24);
}

// A text with a long path (no blank in it) or a long line of Chinese breaks
// into lines, and the box stays on the screen, all of its text kept; a
// caption longer than the screen is wide does not widen it beyond.
TEST_F(MessageBoxes, ALongPathBreaksIntoLinesAndTheBoxStaysOnTheScreen) {
  std::string path = "/home/user/";
  // Thirty folder names joined without any blank, so the path can only break between characters.
  for (int i = 0; i < 30; ++i) path += "很长的文件夹名称_" + std::to_string(i) + "/";
  path += "视频.mkv";
  std::string chinese;
  // Sixty copies of a sixteen-character phrase: 960 characters with no blank in them.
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
  int sx = 0, sy = 0, sw = 0, sh = 0;
  // Screen 0's work area is the rectangle the box must fit inside.
  Fl::screen_work_area(sx, sy, sw, sh, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int x = 0, y = 0, w = 0, h = 0, textH = 0;
    std::string label;
    DialogScript script({[&] {
      Fl_Window* box = Fl::modal();
      // Waits until the box is shown, so its position and size are the final placement.
      if (!box || !box->shown()) return false;
      x = box->x(), y = box->y(), w = box->w(), h = box->h();
      // The text widget is taken to be the child with FL_NO_LABEL yet a label set; if several
      // qualify, the last one wins.
      for (int i = 0; i < box->children(); ++i)
        if (box->child(i)->labeltype() == FL_NO_LABEL && box->child(i)->label()) {
          label = box->child(i)->label();
          textH = box->child(i)->h();
        }
      // Only when the variable is set, and only for the first case: Fl::flush and XSync get the
      // drawing onto the X server before the external import command grabs the window by its id.
      if (const char* dir = std::getenv("MUXBRISK_SCREENSHOT_DIR"); dir && *dir && c.text == cases[0].text) {
        Fl::flush();
        XSync(fl_display, False);
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(fl_xid(box)));
        const std::string command = std::string("import -window ") + id + " '" + dir + "/message_box_long_path.png'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
      }
      box->do_callback();
      return true;
    }});
    backend().messageBox({c.text, c.caption, mb::IconWarning, 0});
    // Without the step having run, every measurement would still be zero.
    ASSERT_TRUE(script.finished());
    EXPECT_LE(w, sw);
    EXPECT_GE(x, sx);
    EXPECT_LE(x + w, sx + sw);
    EXPECT_GE(y, sy);
    EXPECT_LE(y + h, sy + sh);
    // The stored text equals toDisplayLines of the input, so the breaking happens in layout and no
    // characters are added or lost.
    EXPECT_EQ(label, toDisplayLines(c.text)) << "the whole text, unbroken";
    fl_font(FL_HELVETICA, 12);
    // The one-character text "x" is not expected to wrap, so this check is skipped for it.
    if (c.text.size() > 1) {
      EXPECT_GT(textH, 3 * fl_height()) << "the text shows on lines of its own";
    }
  }
}

// Closing runs the box window's callback. With no flags this gives IdOk, with YesNoCancel it gives
// IdCancel, and with YesNo it is ignored, so a second step has to press Yes.
TEST_F(MessageBoxes, ClosingCountsAsCancelOrTheOnlyButton) {
  auto closeBox = [] {
    if (!Fl::modal()) return false;
    Fl::modal()->do_callback();
    return true;
  };
  DialogScript ok({closeBox});
  EXPECT_EQ(backend().messageBox({"x", "y", 0, 0}), mb::IdOk);
  DialogScript cancel({closeBox});
  EXPECT_EQ(backend().messageBox({"x", "y", mb::YesNoCancel, 0}), mb::IdCancel);
  // Yes and No only: closing does nothing, a button must be pressed.
  DialogScript stays({closeBox, press(u8"是(&Y)")});
  EXPECT_EQ(backend().messageBox({"x", "y", mb::YesNo, 0}), mb::IdYes);
  // finished proves the close step ran and that the box then stayed up for the press.
  EXPECT_TRUE(stays.finished());
}

TEST_F(MessageBoxes, EnterPressesTheDefaultButton) {
  struct Case {
    uint32_t flags;
    int pressed;
  };
  // DefButton2 and DefButton3 pick the second or third button. YesNo has no third button, so
  // DefButton3 falls back to the first, Yes.
  const Case cases[] = {
      {mb::YesNoCancel | mb::DefButton2, mb::IdNo},   {mb::YesNoCancel | mb::DefButton3, mb::IdCancel},
      {mb::OkCancel | mb::DefButton2, mb::IdCancel},  {mb::OkCancel, mb::IdOk},
      {mb::YesNo, mb::IdYes},                         {mb::YesNo | mb::DefButton3, mb::IdYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    DialogScript enter({[] {
      if (!Fl::modal()) return false;
      pressKey(*Fl::modal(), FL_Enter);
      return true;
    }});
    EXPECT_EQ(backend().messageBox({"x", "y", c.flags, 0}), c.pressed);
    // mb::defaultButton must agree, so Enter behaves the same without a display.
    EXPECT_EQ(mb::defaultButton(c.flags), c.pressed) << "the headless backend's Enter";
  }
}

// The FLTK file chooser (what Fl_Native_File_Chooser shows without GTK),
// found among the shown windows.
Fl_Window* chooserWindow() {
  // The file browser identifies the chooser, which keeps it apart from a warning box shown over
  // it.
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->shown() && findChild<Fl_File_Browser>(w)) return w;
  return nullptr;
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // With GTK turned off, FLTK's own chooser appears, whose widgets these steps can find.
    Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    // The process id keeps concurrent test runs in separate folders; the Chinese folder name
    // exercises GBK paths.
    dir = std::filesystem::temp_directory_path() / ("muxbrisk-fnfc-" + std::to_string(getpid())) / u(u8"素材");
    std::filesystem::create_directories(dir);
    // Two files match the video filter, one with an upper-case extension; other.txt must be left
    // out of the list.
    for (auto name : {u(u8"视频.MKV"), u(u8"b.mp4"), u(u8"other.txt")}) std::ofstream(dir / name) << "x";
    before = platform::currentDirectory();
  }
  void TearDown() override {
    platform::setCurrentDirectory(before);
    // Removes the whole per-process folder, not just the subfolder.
    std::filesystem::remove_all(dir.parent_path());
    Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
  }

  FileDialogRequest request() {
    FileDialogRequest r;
    r.filter = "视频文件（*.mkv,*.mp4,*.ts）| *.mkv;*.mp4;*.ts| 所有文件（*.*）|*.*||";
    // The backend takes GBK paths, so the UTF-8 folder name is converted first.
    r.initialDir = gbk(dir.string());
    return r;
  }

  // Types `name` into the chooser and presses OK, noting what it listed.
  std::function<bool()> choose(const std::string& name) {
    return [this, name] {
      Fl_Window* w = chooserWindow();
      if (!w) return false;
      auto* list = findChild<Fl_File_Browser>(w);
      listed.clear();
      for (int i = 1; i <= list->size(); ++i)
        if (std::string name = list->text(i); name.back() != '/') listed.push_back(name);  // files, not folders
      // The filter list is told from other choices by having more than two entries; if none is
      // found, the earlier values are kept.
      if (auto* choice = findChild<Fl_Choice>(w, [](Fl_Choice* c) { return c->size() > 2; })) {
        firstFilter = choice->text(0) ? choice->text(0) : "";
        filters.clear();
        for (int i = 0; i < choice->size(); ++i)
          if (const char* item = choice->text(i)) filters.push_back(item);
      }
      // The file field shows the folder; the user types the name after it.
      findChild<Fl_File_Input>(w)->value((dir / name).string().c_str());
      // OK and Cancel are found by the chooser's English labels.
      Fl_Button* ok = findChild<Fl_Button>(w, [](Fl_Button* b) { return b->label() && !std::strcmp(b->label(), "OK"); });
      ok->do_callback();
      return true;
    };
  }

  std::function<bool()> cancel() {
    return [] {
      Fl_Window* w = chooserWindow();
      if (!w) return false;
      findChild<Fl_Button>(w, [](Fl_Button* b) { return b->label() && !std::strcmp(b->label(), "Cancel"); })
          ->do_callback();
      return true;
    };
  }

  LayoutScene scene;
  std::filesystem::path dir;
  std::string before;
  std::vector<std::string> listed;
  std::string firstFilter;
  std::vector<std::string> filters;  // the entries of the filter list
};

TEST_F(FileDialogs, AChosenFileComesBackAsGbkAndItsFolderBecomesCurrent) {
  DialogScript script({choose(u(u8"视频.MKV"))});
  auto chosen = backend().openFileDialog(request());
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, gbk((dir / u(u8"视频.MKV")).string()));
  EXPECT_EQ(platform::currentDirectory(), gbk(dir.string()));
  // The first filter, in either case, with its description.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"b.mp4", u(u8"视频.MKV")}));
  // Its patterns shown once.
  EXPECT_EQ(firstFilter, u(u8"视频文件 (*.{mkv,mp4,ts})"));
  // The entry for every file is listed once, in the program's words, and
  // FLTK's own entry speaks Chinese too.
  EXPECT_EQ(filters,
            (std::vector<std::string>{u(u8"视频文件 (*.{mkv,mp4,ts})"), u(u8"所有文件 (*)"), u(u8"自定义筛选")}));
}

TEST_F(FileDialogs, NoChangeDirAndCancelLeaveTheCurrentDirectory) {
  FileDialogRequest r = request();
  r.noChangeDir = true;
  DialogScript script({choose("b.mp4")});
  // With noChangeDir set, the file still comes back, but the current directory must stay as saved
  // in SetUp.
  EXPECT_EQ(backend().openFileDialog(r), gbk((dir / "b.mp4").string()));
  EXPECT_EQ(platform::currentDirectory(), before);
  DialogScript cancelled({cancel()});
  EXPECT_EQ(backend().openFileDialog(request()), std::nullopt);
  EXPECT_EQ(platform::currentDirectory(), before);
}

TEST_F(FileDialogs, AFileThatIsNotThereIsRefusedAndAskedFor) {
  bool warned = false;
  DialogScript script({choose("missing.mkv"),
                       [&] {
                         Fl_Window* box = Fl::modal();
                         // The chooser may itself be the modal window, so the step waits for a
                         // different one: the refusal box.
                         if (!box || chooserWindow() == box) return false;
                         warned = true;
                         box->do_callback();
                         return true;
                       },
                       cancel()});
  EXPECT_EQ(backend().openFileDialog(request()), std::nullopt);
  // warned shows the refusal box really appeared before the chooser was cancelled.
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace ui::fltk::testing
