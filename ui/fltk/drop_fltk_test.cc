// Drops onto the path boxes: file URIs become paths, the drop goes to the
// drop target of the box under the pointer, and no box types the URI text.
#include "ui/fltk/drop_router.h"
#include "ui/fltk/fltk_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// FLTK after the system's headers: through X11 it defines Bool and Font.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>

namespace ui::fltk::testing {
namespace {

using namespace ids;

TEST(UriList, LocalFilesBecomePaths) {
  using Paths = std::optional<std::vector<std::string>>;
  struct Case {
    const char* what;
    const char* text;
    Paths expected;
  };
  const Case cases[] = {
      {"one file", "file:///home/u/a.mkv\r\n", Paths{{"/home/u/a.mkv"}}},
      {"percent-encoded UTF-8 and blanks", "file:///tmp/%E8%A7%86%E9%A2%91%201.mkv", Paths{{u(u8"/tmp/视频 1.mkv")}}},
      {"localhost, LF ends, a comment", "# from a file manager\nfile://localhost/a\nfile:///b\n", Paths{{"/a", "/b"}}},
      {"plain absolute paths", "/x/y.srt\n/z.ass", Paths{{"/x/y.srt", "/z.ass"}}},
      {"another host", "file://server/share/a.mkv", std::nullopt},
      {"a web address", "https://example.org/a.mkv", std::nullopt},
      {"plain text", "hello", std::nullopt},
      {"bad escape", "file:///a%zz", std::nullopt},
      {"an encoded zero byte", "file:///a%00b", std::nullopt},
      {"nothing", "\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(localPathsFromUriList(c.text), c.expected);
  }
}

// A drop target that takes files, as the application's six do, and records
// what reaches it.
class RecordingSink final : public DropSink {
 public:
  std::vector<std::string> calls;
  std::string files;
  uint32_t dragEnter(const DropData& data, uint32_t, uint32_t allowed) override {
    acceptable_ = data.has(DropFormat::Files);
    calls.push_back(acceptable_ ? "enter" : "enter refused");
    return acceptable_ ? (allowed & 1) : 0;
  }
  uint32_t dragOver(uint32_t, uint32_t allowed) override { return acceptable_ ? (allowed & 1) : 0; }
  void dragLeave() override { calls.push_back("leave"); }
  uint32_t drop(const DropData& data, uint32_t, uint32_t) override {
    calls.push_back("drop");
    if (auto list = data.get(DropFormat::Files)) files = *list;
    return acceptable_ ? 1 : 0;
  }

 private:
  bool acceptable_ = false;
};

class PathBoxDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    scene.open(kMain);
    ASSERT_TRUE(backend().registerDrop(scene.control({kMain, kVideoPath})->handle(), video));
    ASSERT_TRUE(backend().registerDrop(scene.control({kMain, kCoverPath})->handle(), cover));
  }
  void TearDown() override {
    backend().revokeDrop(scene.control({kMain, kVideoPath})->handle());
    backend().revokeDrop(scene.control({kMain, kCoverPath})->handle());
    backend().drops().setOfferedTypes(std::nullopt);
  }

  // Drags `text` over the points and releases it at the last one, as FLTK
  // reports an XDND drag; returns whether the window accepted the release.
  bool drag(const std::vector<std::pair<int, int>>& points, const std::string& text) {
    Fl_Window& w = *scene.window(kMain);
    auto at = [&](std::pair<int, int> p) {
      Fl::e_x = p.first;
      Fl::e_y = p.second;
      Fl::e_x_root = w.x() + p.first;
      Fl::e_y_root = w.y() + p.second;
    };
    at(points.front());
    Fl::handle(FL_DND_ENTER, &w);
    for (auto p : points) {
      at(p);
      Fl::handle(FL_DND_DRAG, &w);
    }
    if (!Fl::handle(FL_DND_RELEASE, &w)) return false;
    std::string copy = text;
    Fl::e_text = copy.data();
    Fl::e_length = static_cast<int>(copy.size());
    Fl::belowmouse()->handle(FL_PASTE);
    return true;
  }

  std::pair<int, int> centreOf(rt::Id id) {
    Fl_Widget* w = scene.widget({kMain, id});
    return {w->x() + w->w() / 2, w->y() + w->h() / 2};
  }

  LayoutScene scene;
  RecordingSink video, cover;
};

TEST_F(PathBoxDrops, TheBoxUnderThePointerGetsTheFilesNotTheFocusedOne) {
  scene.control({kMain, kCoverPath})->focus();
  ASSERT_TRUE(drag({centreOf(kCoverPath), centreOf(kVideoPath)},
                   "file:///tmp/%E8%A7%86%E9%A2%91%201.mkv\r\nfile:///tmp/b.mkv\r\n"));
  EXPECT_EQ(cover.calls, (std::vector<std::string>{"enter", "leave"}));
  EXPECT_EQ(video.calls, (std::vector<std::string>{"enter", "drop"}));
  EXPECT_EQ(video.files, std::string("/tmp/视频 1.mkv") + '\0' + "/tmp/b.mkv" + '\0');
  // Neither box typed the URI text.
  EXPECT_EQ(scene.api.readText({kMain, kVideoPath}, rt::edit::Content), "");
  EXPECT_EQ(scene.api.readText({kMain, kCoverPath}, rt::edit::Content), "");
}

TEST_F(PathBoxDrops, PlacesWithoutATargetRefuseTheDrop) {
  // The audio path box has no drop target attached; the command box neither.
  EXPECT_FALSE(drag({centreOf(kAudio1Path)}, "file:///tmp/a.mka"));
  EXPECT_FALSE(drag({centreOf(kCommandEdit)}, "file:///tmp/a.mka"));
  EXPECT_EQ(scene.api.readText({kMain, kCommandEdit}, rt::edit::Content), "");
  EXPECT_TRUE(video.calls.empty());
}

TEST_F(PathBoxDrops, WhatTheSourceOffersDecidesWhetherFilesCanBeDropped) {
  // A text selection dragged from an editor: no text/uri-list.
  backend().drops().setOfferedTypes(std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8"});
  EXPECT_FALSE(drag({centreOf(kVideoPath)}, "file:///tmp/a.mkv"));
  EXPECT_EQ(video.calls, (std::vector<std::string>{"enter refused", "leave"}));
  // A file manager offers the list; a text that names no local file
  // delivers no files.
  video.calls.clear();
  backend().drops().setOfferedTypes(std::vector<std::string>{"text/uri-list", "UTF8_STRING"});
  EXPECT_TRUE(drag({centreOf(kVideoPath)}, "https://example.org/a.mkv"));
  EXPECT_EQ(video.calls, (std::vector<std::string>{"enter", "drop"}));
  EXPECT_EQ(video.files, "");
}

// A real drag from another program, on a display of its own, without and
// with a window manager.
class RealDrag : public ::testing::TestWithParam<bool> {
 protected:
  // xdotool presses at the source's window in the top-left corner, moves in
  // steps to the middle of the box and lets go.
  void dragWithThePointer(LayoutScene& scene, rt::Id box) {
    Fl_Window& w = *scene.window(kMain);
    Fl_Widget* target = scene.widget({kMain, box});
    int tx = w.x() + target->x() + target->w() / 2, ty = w.y() + target->y() + target->h() / 2;
    std::vector<std::string> steps{"xdotool", "mousemove", "30", "30", "mousedown", "1"};
    for (int i = 1; i <= 10; ++i) {
      steps.insert(steps.end(), {"sleep", "0.05", "mousemove", std::to_string(30 + (tx - 30) * i / 10),
                                 std::to_string(30 + (ty - 30) * i / 10)});
    }
    steps.insert(steps.end(), {"sleep", "0.2", "mouseup", "1"});
    pointer_.emplace(steps);
  }

  std::optional<ChildProcess> pointer_;
};

TEST_P(RealDrag, AFileDraggedFromAnotherProgramReachesTheBoxUnderThePointer) {
  if (!onPrivateDisplay(GetParam())) return;
  LayoutScene scene;
  scene.open(kMain);
  RecordingSink video;
  ASSERT_TRUE(backend().registerDrop(scene.control({kMain, kVideoPath})->handle(), video));
  ChildProcess source({MUXBRISK_XDND_SOURCE, "file:///srv/%E5%AD%97%E5%B9%95.srt\r\n"});
  ASSERT_EQ(source.readLine(5000), "ready");

  dragWithThePointer(scene, kVideoPath);
  EXPECT_TRUE(scene.pumpUntil([&] { return !video.files.empty(); }, 10000)) << source.output();
  EXPECT_EQ(video.files, std::string("/srv/字幕.srt") + '\0');
  EXPECT_EQ(scene.api.readText({kMain, kVideoPath}, rt::edit::Content), "");
  scene.pumpUntil([&] { return source.wait(0).has_value(); }, 3000);
  EXPECT_EQ(source.output(), "dropped\n");
}

// A source that offers its plain text first, with the name's characters
// escaped: the URI list is taken, and the name arrives as it is.
TEST_P(RealDrag, TheUriListIsTakenBeforePlainText) {
  if (!onPrivateDisplay(GetParam())) return;
  LayoutScene scene;
  scene.open(kMain);
  RecordingSink video;
  ASSERT_TRUE(backend().registerDrop(scene.control({kMain, kVideoPath})->handle(), video));
  ChildProcess source({MUXBRISK_XDND_SOURCE, "file:///srv/%E5%AD%97%E5%B9%95.srt\r\n", "/srv/\\u5b57\\u5e55.srt"});
  ASSERT_EQ(source.readLine(5000), "ready");
  dragWithThePointer(scene, kVideoPath);
  EXPECT_TRUE(scene.pumpUntil([&] { return !video.files.empty(); }, 10000)) << source.output();
  EXPECT_EQ(video.files, std::string("/srv/字幕.srt") + '\0');
  scene.pumpUntil([&] { return source.wait(0).has_value(); }, 3000);
  EXPECT_EQ(source.output(), "dropped\n");
}

INSTANTIATE_TEST_SUITE_P(WindowManager, RealDrag, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Openbox" : "NoWindowManager"; });

}  // namespace
}  // namespace ui::fltk::testing
