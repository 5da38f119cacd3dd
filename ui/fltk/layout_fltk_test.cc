// The real window layouts on FLTK: rectangles, groups, fonts, colours, the
// text boxes.
#include "ui/fltk/fltk_kinds.h"
#include "ui/fltk/fltk_style.h"
#include "ui/fltk/fltk_test_support.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/x.H>

namespace ui::fltk::testing {
namespace {

using namespace ids;

class MainWindowLayout : public ::testing::Test {
 protected:
  void SetUp() override { scene.open(kMain); }
  Fl_Window& win() { return *scene.window(kMain); }
  LayoutScene scene;
};

TEST_F(MainWindowLayout, OuterSizeIsTheTemplateAndTheClientAreaWhatTheFrameLeaves) {
  // Border style 6: a 3 px fixed frame, a 23 px caption, and the 2 px sunken
  // client edge drawn inside the FLTK window.
  EXPECT_EQ(win().w(), 814 - 2 * 3);
  EXPECT_EQ(win().h(), 602 - 23 - 2 * 3);
  EXPECT_EQ(scene.api.readInt({kMain, 0}, rt::common::Width), 814);
  EXPECT_EQ(scene.api.readInt({kMain, 0}, rt::common::Height), 602);
  // WindowState 1: centred on the screen, frame included.
  EXPECT_EQ(scene.api.readInt({kMain, 0}, rt::common::Left), (Fl::w() - 814) / 2);
  EXPECT_EQ(scene.api.readInt({kMain, 0}, rt::common::Top), (Fl::h() - 602) / 2);
  EXPECT_EQ(win().x(), (Fl::w() - 814) / 2 + 3);
  EXPECT_EQ(win().y(), (Fl::h() - 602) / 2 + 26);
  EXPECT_STREQ(win().label(), "Muxbrisk v1.0");
}

TEST_F(MainWindowLayout, ComponentsSitAtTheirRectanglesInsideTheirParents) {
  // Window coordinates: client edge 2, mainPage at (2, -3), helpPage at
  // (48, 40), tracksGroup at (8, 128) inside mainPage.
  struct Case {
    rt::Id id;
    int x, y, w, h;
  };
  const Case cases[] = {
      {kVideoPath, 2 + 2 + 92, 2 - 3 + 20, 300, 26},
      {kRunButton, 2 + 2 + 680, 2 - 3 + 525, 80, 30},
      {kTemplateView, 2 + 2 + 9, 2 - 3 + 392, 780, 120},
      {kAudio1TitleEdit, 2 + 2 + 8 + 259, 2 - 3 + 128 + 21, 140, 26},
      {kHelpClose, 2 + 48 + 650, 2 + 40 + 500, 80, 32},
      {kMainPage, 2 + 2, 2 - 3, 798, 570},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id));
    Fl_Widget* w = scene.widget({kMain, c.id});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->x(), c.x);
    EXPECT_EQ(w->y(), c.y);
    EXPECT_EQ(w->w(), c.w);
    EXPECT_EQ(w->h(), c.h);
  }
  // A combo box is as high as its font makes it: 19 px + item delta 1 + 6.
  EXPECT_EQ(scene.widget({kMain, kAudio1LangCombo})->h(), 26);
  EXPECT_EQ(scene.widget({kMain, kJobCombo})->h(), 28);
  EXPECT_EQ(scene.api.readInt({kMain, kJobCombo}, rt::common::Height), 29);
}

TEST_F(MainWindowLayout, HidingOrMovingAGroupTakesItsComponentsAlong) {
  Ref title{kMain, kAudio1TitleEdit};
  Fl_Widget* edit = scene.widget(title);
  ASSERT_TRUE(scene.api.readBool(title, rt::common::Visible));
  scene.api.writeBool({kMain, kTracksGroup}, rt::common::Visible, false);
  EXPECT_FALSE(scene.api.readBool(title, rt::common::Visible));
  EXPECT_FALSE(edit->visible_r());
  scene.api.writeBool({kMain, kTracksGroup}, rt::common::Visible, true);
  EXPECT_TRUE(scene.api.readBool(title, rt::common::Visible));

  int before = edit->x();
  scene.api.writeInt({kMain, kTracksGroup}, rt::common::Left, 8 + 40);
  EXPECT_EQ(edit->x(), before + 40);
  EXPECT_EQ(scene.api.readInt(title, rt::common::Left), 259);

  // Start-up state of the template: hints, directory boxes and the version
  // box are hidden; the version box holds "1.0".
  EXPECT_FALSE(scene.api.readBool({kMain, kVideoVarLabel}, rt::common::Visible));
  EXPECT_FALSE(scene.api.readBool({kMain, kVideoDirEdit}, rt::common::Visible));
  EXPECT_FALSE(scene.api.readBool({kMain, kVersionEdit}, rt::common::Visible));
  EXPECT_EQ(scene.api.readText({kMain, kVersionEdit}, rt::edit::Content), "1.0");
}

TEST_F(MainWindowLayout, AHiddenChildLeavesNoPixelsBehind) {
  Fl_Widget* button = scene.widget({kMain, kRunButton});
  int x = button->x() + 3, y = button->y() + button->h() / 2;
  auto face = rgb(0xF0F0F0);
  ASSERT_NE(pixelAt(win(), x, y), face);
  scene.api.writeBool({kMain, kRunButton}, rt::common::Visible, false);
  scene.pump(30);
  EXPECT_EQ(pixelAt(win(), x, y), face);
}

TEST_F(MainWindowLayout, ColoursOfTheTemplateAreDrawn) {
  Fl_Widget* view = scene.widget({kMain, kTemplateView});
  // templateView: back #ECF4F4, no border; bottom-left corner has no text.
  EXPECT_EQ(pixelAt(win(), view->x() + 2, view->y() + view->h() - 3), rgb(0xECF4F4));
  // A hint label: back #FFFFFF once shown.
  scene.api.writeBool({kMain, kVideoVarLabel}, rt::common::Visible, true);
  scene.pump(30);
  Fl_Widget* label = scene.widget({kMain, kVideoVarLabel});
  EXPECT_EQ(pixelAt(win(), label->x() + label->w() - 2, label->y() + 1), rgb(0xFFFFFF));
  // The window and group background: the system's button face.
  Fl_Widget* page = scene.widget({kMain, kMainPage});
  EXPECT_EQ(pixelAt(win(), page->x() + 4, page->y() + page->h() - 4), rgb(0xF0F0F0));
  // Borders: the sunken client edge of a path box, the thin line of the
  // command box; the template view has none.
  Fl_Widget* path = scene.widget({kMain, kVideoPath});
  EXPECT_EQ(pixelAt(win(), path->x(), path->y() + 5), rgb(0x7A7A7A));
  EXPECT_EQ(pixelAt(win(), path->x() + 1, path->y() + 5), rgb(0xFFFFFF));
  Fl_Widget* command = scene.widget({kMain, kCommandEdit});
  EXPECT_EQ(pixelAt(win(), command->x(), command->y() + 5), rgb(0x646464));
  EXPECT_EQ(pixelAt(win(), view->x(), view->y() + view->h() - 3), rgb(0xECF4F4));
}

TEST_F(MainWindowLayout, ReadOnlyBoxesTakeNoTypingAndMultiLineBoxesScroll) {
  auto* view = dynamic_cast<Fl_Text_Display*>(scene.widget({kMain, kTemplateView}));
  auto* command = dynamic_cast<Fl_Text_Editor*>(scene.widget({kMain, kCommandEdit}));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(dynamic_cast<Fl_Text_Editor*>(view), nullptr);

  scene.api.writeText({kMain, kTemplateView}, rt::edit::Content, "abc");
  view->take_focus();
  typeText(win(), "xyz");
  EXPECT_EQ(scene.api.readText({kMain, kTemplateView}, rt::edit::Content), "abc");
  command->take_focus();
  typeText(win(), "ffmpeg");
  EXPECT_EQ(scene.api.readText({kMain, kCommandEdit}, rt::edit::Content), "ffmpeg");

  // The help text is longer than its box: a vertical scroll bar, and the
  // long lines wrap instead of scrolling sideways.
  scene.api.writeBool({kMain, kHelpPage}, rt::common::Visible, true);
  scene.pump(30);
  auto* help = dynamic_cast<Fl_Text_Display*>(scene.widget({kMain, kHelpText}));
  ASSERT_NE(help, nullptr);
  bool vertical = false, horizontal = false;
  for (int i = 0; i < help->children(); ++i) {
    auto* bar = dynamic_cast<Fl_Scrollbar*>(help->child(i));
    if (!bar || !bar->visible()) continue;
    (bar->type() == FL_VERTICAL ? vertical : horizontal) = true;
  }
  EXPECT_TRUE(vertical);
  EXPECT_FALSE(horizontal);
}

TEST_F(MainWindowLayout, TheIconReachesTheWindowManager) {
  Atom icon = XInternAtom(fl_display, "_NET_WM_ICON", False);
  Atom type;
  int format;
  unsigned long count = 0, rest = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(fl_display, fl_xid(&win()), icon, 0, 2, False, XA_CARDINAL, &type, &format, &count,
                               &rest, &data),
            Success);
  ASSERT_NE(data, nullptr);
  auto* words = reinterpret_cast<unsigned long*>(data);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(words[0], 16u);  // the first of the sizes: 16 x 16
  EXPECT_EQ(words[1], 16u);
  EXPECT_GT(rest, 16u * 16u);  // and more sizes after it
  XFree(data);
}

struct FontCase {
  const char* what;
  rt::FontValue font;
  const char* sample;  // GBK
  bool cjk;
  const char* family;  // expected when not the CJK family
  bool bold;
  int size;
};

rt::LogFont logFont(int height, int weight, const char* face) {
  rt::LogFont f;
  f.height = height;
  f.weight = weight;
  f.setFace(face);
  return f;
}

TEST(FontChoice, WindowsFacesMapToFamiliesThatDrawTheText) {
  LayoutScene scene;  // opens the display and installs the fonts
  const FontCase cases[] = {
      {"default GUI font", std::nullopt, "", true, nullptr, false, 12},
      {"14 px default face", logFont(-14, 400, ""), "", true, nullptr, false, 14},
      {"16 px bold Verdana", logFont(-16, 700, "Verdana"), "{v}", false, "DejaVu Sans", true, 16},
      {"Verdana with Chinese text", logFont(-16, 700, "Verdana"), "英语", true, nullptr, true, 16},
      {"宋体", logFont(-12, 400, "宋体"), "", true, nullptr, false, 12},
      {"a face nobody has", logFont(-13, 400, "No Such Face 42"), "", true, nullptr, false, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FontChoice choice = chooseFont(c.font, c.sample);
    std::string name = Fl::get_font(choice.face);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.front(), c.bold ? 'B' : ' ');
    EXPECT_EQ(name.substr(1), c.cjk ? cjkFamily() : std::string(c.family));
    EXPECT_EQ(choice.size, c.size);
  }
}

TEST(FontChoice, TheCjkFamilyHasChineseGlyphs) {
  LayoutScene scene;
  EXPECT_EQ(cjkFamily(), "WenQuanYi Micro Hei");
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(cjkFamily().c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcCharSet* chars = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &chars), FcResultMatch);
  for (FcChar32 ch : {0x97F3u /*音*/, 0x8F68u /*轨*/, 0x5E2Eu /*帮*/, 0x52A9u /*助*/})
    EXPECT_TRUE(FcCharSetHasChar(chars, ch)) << std::hex << ch;
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
}

}  // namespace
}  // namespace ui::fltk::testing
