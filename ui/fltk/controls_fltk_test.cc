// The kinds' behaviour on real FLTK widgets: events in the system's order,
// live values, text at the widget edge, pictures, clamps and timers.
#include "ui/fltk/fltk_test_support.h"
#include "vocabulary/image/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>

namespace ui::fltk::testing {
namespace {

using namespace ids;

class MainWindowControls : public ::testing::Test {
 protected:
  void SetUp() override { scene.open(kMain); }
  Fl_Window& win() { return *scene.window(kMain); }
  LayoutScene scene;
};

// The open list of a combo box: the override-redirect window that holds the
// pointer grab.
Fl_Window* openList() { return Fl::grab(); }

TEST_F(MainWindowControls, ComboSelectionEventComesAfterTheChangeFromTheLoop) {
  Ref combo{kMain, kAudio1LangCombo};
  scene.probe = [&](const std::string&) { return std::to_string(scene.api.readInt(combo, rt::combo::CurrentIndex)); };
  Fl_Widget* field = scene.widget(combo);
  // The drop button at the right end opens the list below the field.
  click(*field, field->w() - 5, field->h() / 2);
  Fl_Window* list = openList();
  ASSERT_NE(list, nullptr);
  scene.pump(50);  // the list is up and holds the pointer and keyboard
  EXPECT_EQ(list->y(), win().y() + field->y() + field->h());
  EXPECT_EQ(list->w(), field->w());
  // Second item ("chi"): rows are equally high, the list holds all three.
  int row = (list->h() - 4) / 3;
  clickAt(*list, list->w() / 2, 2 + row + row / 2);
  EXPECT_EQ(openList(), nullptr);
  EXPECT_TRUE(scene.calls.empty()) << "the event must wait for the loop";
  scene.pump();
  ASSERT_EQ(scene.calls.size(), 1u);
  EXPECT_EQ(scene.calls[0].name, "onAudio1LangSelected");
  EXPECT_EQ(scene.calls[0].seen, "1");
  EXPECT_EQ(scene.api.readText(combo, rt::combo::Content), "chi");

  // The arrow keys in the field select the next item, with the event.
  pressKey(win(), FL_Up);
  scene.pump();
  ASSERT_EQ(scene.calls.size(), 2u);
  EXPECT_EQ(scene.calls[1].seen, "0");
  EXPECT_EQ(scene.api.readText(combo, rt::combo::Content), "eng");

  // Writing the index by program raises nothing.
  scene.api.writeInt(combo, rt::combo::CurrentIndex, 2);
  scene.pump();
  EXPECT_EQ(scene.calls.size(), 2u);
  EXPECT_EQ(scene.api.readInt(combo, rt::combo::CurrentIndex), 2);
}

TEST_F(MainWindowControls, ComboListOpensAtMostTo160PixelsAndClosesOnAClickElsewhere) {
  Ref job{kMain, kJobCombo};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(scene.control(job)->comboAdd("任务 " + std::to_string(i), 0), i);
  Fl_Widget* field = scene.widget(job);
  click(*field, field->w() - 5, field->h() / 2);
  Fl_Window* list = openList();
  ASSERT_NE(list, nullptr);
  // The field (28 px) and the open list together stay within 160 px.
  EXPECT_LE(field->h() + list->h(), 160);
  EXPECT_GT(list->h(), 100);
  clickAt(win(), 10, 10);
  EXPECT_EQ(openList(), nullptr);
  scene.pump();
  EXPECT_TRUE(scene.calls.empty());
  scene.control(job)->comboClear();
  EXPECT_EQ(scene.api.readInt(job, rt::combo::CurrentIndex), -1);
  EXPECT_EQ(scene.api.readText(job, rt::combo::Content), "");
}

TEST_F(MainWindowControls, LanguageComboEditTakesSixBytes) {
  Ref combo{kMain, kAudio1LangCombo};
  scene.control(combo)->focus();
  typeText(win(), "abcdefgh");
  EXPECT_EQ(scene.api.readText(combo, rt::combo::Content), "abcdef");
}

TEST_F(MainWindowControls, CheckBoxTickChangesBeforeItsEvent) {
  Ref check{kMain, kUpdateReminderCheck};
  scene.probe = [&](const std::string&) { return std::to_string(scene.api.readBool(check, rt::check::Checked)); };
  click(*scene.widget(check));
  click(*scene.widget(check));
  ASSERT_EQ(scene.calls.size(), 2u);
  EXPECT_EQ(scene.calls[0].name, "onUpdateReminderClicked");
  EXPECT_EQ(scene.calls[0].seen, "1");
  EXPECT_EQ(scene.calls[1].seen, "0");
}

TEST_F(MainWindowControls, ButtonClickRaisesItsEventOnRelease) {
  click(*scene.widget({kMain, kVideoPick}));
  ASSERT_EQ(scene.handlerNames(), std::vector<std::string>{"onPickVideo"});
  // A press that leaves the button before the release is no click.
  Fl_Widget* b = scene.widget({kMain, kRunButton});
  Fl::e_x = b->x() + 5;
  Fl::e_y = b->y() + 5;
  Fl::e_keysym = FL_Button + 1;
  Fl::e_state = FL_BUTTON1;
  Fl::handle(FL_PUSH, &win());
  Fl::e_x = 1;
  Fl::e_y = 1;
  Fl::handle(FL_DRAG, &win());
  Fl::e_state = 0;
  Fl::handle(FL_RELEASE, &win());
  EXPECT_EQ(scene.calls.size(), 1u);
}

// The colour of a picture at a point, as it shows over the button face.
std::array<uint8_t, 3> pictureColour(const std::string& png, int x, int y) {
  auto image = rt::decodePicture(png);
  EXPECT_TRUE(image);
  if (!image) return {};
  const uint8_t* p = &image->pixels[static_cast<size_t>((y * image->width + x) * 4)];
  auto over = [&](int c) { return static_cast<uint8_t>((p[c] * p[3] + 0xF0 * (255 - p[3]) + 127) / 255); };
  return {over(0), over(1), over(2)};
}

// A point where two pictures differ clearly.
std::pair<int, int> differingPoint(const std::string& a, const std::string& b) {
  auto ia = rt::decodePicture(a), ib = rt::decodePicture(b);
  int best = 0;
  std::pair<int, int> at{0, 0};
  for (int y = 0; y < ia->height; ++y)
    for (int x = 0; x < ia->width; ++x) {
      auto ca = pictureColour(a, x, y), cb = pictureColour(b, x, y);
      int d = std::abs(ca[0] - cb[0]) + std::abs(ca[1] - cb[1]) + std::abs(ca[2] - cb[2]);
      if (d > best) best = d, at = {x, y};
    }
  EXPECT_GT(best, 60);
  return at;
}

TEST_F(MainWindowControls, PictureButtonsShowTheirStates) {
  Ref toggle{kMain, kSettingsToggle};
  scene.probe = [&](const std::string&) { return std::to_string(scene.api.readBool(toggle, rt::picbtn::Checked)); };
  std::string off = scene.api.readBytes(toggle, rt::picbtn::Picture0);
  std::string on = scene.api.readBytes(toggle, rt::picbtn::Picture2);
  auto [px, py] = differingPoint(off, on);
  Fl_Widget* w = scene.widget(toggle);
  EXPECT_EQ(pixelAt(win(), w->x() + px, w->y() + py), pictureColour(off, px, py));
  click(*w);
  moveTo(win(), 5, 5);
  scene.pump(20);
  ASSERT_EQ(scene.calls.size(), 1u);
  EXPECT_EQ(scene.calls[0].name, "onSettingsToggle");
  EXPECT_EQ(scene.calls[0].seen, "1");
  EXPECT_EQ(pixelAt(win(), w->x() + px, w->y() + py), pictureColour(on, px, py));
  click(*w);
  moveTo(win(), 5, 5);
  scene.pump(20);
  EXPECT_EQ(scene.calls[1].seen, "0");
  EXPECT_EQ(pixelAt(win(), w->x() + px, w->y() + py), pictureColour(off, px, py));

  // The plain help button: state 1 under the pointer.
  Ref help{kMain, kHelpButton};
  std::string rest = scene.api.readBytes(help, rt::picbtn::Picture0);
  std::string hover = scene.api.readBytes(help, rt::picbtn::Picture1);
  auto [hx, hy] = differingPoint(rest, hover);
  Fl_Widget* hw = scene.widget(help);
  EXPECT_EQ(pixelAt(win(), hw->x() + hx, hw->y() + hy), pictureColour(rest, hx, hy));
  moveTo(win(), hw->x() + 20, hw->y() + 20);
  scene.pump(20);
  EXPECT_EQ(pixelAt(win(), hw->x() + hx, hw->y() + hy), pictureColour(hover, hx, hy));
}

TEST_F(MainWindowControls, TextCrossesTheWidgetEdgeAsUtf8) {
  Ref path{kMain, kVideoPath};
  scene.api.writeText(path, rt::edit::Content, "D:/视频/片头 1.mkv");
  auto* input = dynamic_cast<Fl_Input*>(scene.widget(path));
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->value(), u(u8"D:/视频/片头 1.mkv"));
  EXPECT_EQ(scene.api.readText(path, rt::edit::Content), "D:/视频/片头 1.mkv");

  // Multi-line boxes show LF and give back CR LF.
  Ref command{kMain, kCommandEdit};
  scene.api.writeText(command, rt::edit::Content, "第一行\r\n第二行");
  auto* editor = dynamic_cast<Fl_Text_Editor*>(scene.widget(command));
  ASSERT_NE(editor, nullptr);
  char* shown = editor->buffer()->text();
  EXPECT_EQ(shown, u(u8"第一行\n第二行"));
  std::free(shown);
  EXPECT_EQ(scene.api.readText(command, rt::edit::Content), "第一行\r\n第二行");

  // The start-up texts of the template.
  EXPECT_EQ(scene.api.readText({kMain, kAudio1TitleEdit}, rt::edit::Content), "\"英语\"");
}

TEST_F(MainWindowControls, TheCloseBoxAsksTheRuntimeToClose) {
  scene.open(kReminder);
  Fl_Window* reminder = scene.window(kReminder);
  ASSERT_NE(reminder, nullptr);
  // Escape is not a close command here.
  Fl::e_number = FL_SHORTCUT;
  Fl::e_keysym = FL_Escape;
  reminder->do_callback();
  EXPECT_NE(scene.runtime().openWindow(kReminder), nullptr);
  // The window manager's close message, as any other client would send it.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = fl_xid(reminder);
  e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
  XSendEvent(other, fl_xid(reminder), False, NoEventMask, &e);
  XFlush(other);
  XCloseDisplay(other);
  EXPECT_TRUE(scene.pumpUntil([&] { return scene.runtime().openWindow(kReminder) == nullptr; }));
  EXPECT_NE(scene.runtime().openWindow(kMain), nullptr);
}

TEST(DownloadWindow, ProcessBarClampsWhatItShows) {
  LayoutScene scene;
  scene.open(kDownload);
  Fl_Window& win = *scene.window(kDownload);
  Ref bar{kDownload, kProgressBar};
  Fl_Widget* w = scene.widget(bar);
  auto filled = [&](double at) {
    return pixelAt(win, w->x() + static_cast<int>(w->w() * at), w->y() + w->h() / 2) == rgb(0x06B025);
  };
  scene.api.writeInt(bar, rt::processbar::Position, 50);
  scene.pump(20);
  EXPECT_TRUE(filled(0.25));
  EXPECT_FALSE(filled(0.75));
  // Beyond the range: shown at the limit, kept as written.
  scene.api.writeInt(bar, rt::processbar::Position, 150);
  scene.pump(20);
  EXPECT_TRUE(filled(0.97));
  EXPECT_EQ(scene.api.readInt(bar, rt::processbar::Position), 150);
  // Limits the wrong way round: the range is (smaller, larger).
  scene.api.writeInt(bar, rt::processbar::Minimum, 200);
  scene.api.writeInt(bar, rt::processbar::Maximum, 100);
  scene.pump(20);
  EXPECT_TRUE(filled(0.45));
  EXPECT_FALSE(filled(0.55));
}

TEST(DownloadWindow, LongChineseLabelBreaksBetweenCharacters) {
  LayoutScene scene;
  scene.open(kDownload);
  Fl_Window& win = *scene.window(kDownload);
  Ref label{kDownload, kSizeLabel};
  Fl_Widget* w = scene.widget(label);
  // Too wide for the label's 100 pixels on one line: the number goes onto
  // a line of its own instead of being cut at the right edge.
  scene.api.writeText(label, rt::label::Caption, "文件大小：8388608");
  scene.pump(20);
  auto back = pixelAt(win, w->x() + w->w() - 1, w->y());
  // The rows of the label with ink, and the rightmost inked column.
  std::vector<bool> inked(static_cast<size_t>(w->h()), false);
  int rightmost = -1;
  for (int y = 0; y < w->h(); ++y)
    for (int x = 0; x < w->w(); ++x)
      if (pixelAt(win, w->x() + x, w->y() + y) != back) {
        inked[static_cast<size_t>(y)] = true;
        rightmost = std::max(rightmost, x);
      }
  // Two lines: ink, then blank rows, then ink again.
  auto first = std::find(inked.begin(), inked.end(), true);
  auto gap = std::find(first, inked.end(), false);
  auto second = std::find(gap, inked.end(), true);
  EXPECT_NE(second, inked.end()) << "one line of ink only";
  // Nothing reaches the right edge: no line is cut there.
  EXPECT_GE(rightmost, 0);
  EXPECT_LT(rightmost, w->w() * 3 / 4);
}

TEST(DownloadWindow, TimerTicksEveryIntervalUntilStopped) {
  LayoutScene scene;
  scene.open(kDownload);
  scene.calls.clear();
  // Repeats: three ticks come, not just one.
  EXPECT_TRUE(scene.pumpUntil([&] { return scene.calls.size() >= 3; }));
  for (const auto& c : scene.calls) EXPECT_EQ(c.name, "onProgressTick");
  scene.api.writeInt({kDownload, kProgressTimer}, rt::timer::Interval, 0);
  scene.calls.clear();
  scene.pump(300);
  EXPECT_TRUE(scene.calls.empty());
}

}  // namespace
}  // namespace ui::fltk::testing
