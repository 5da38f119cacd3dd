// Pictures of the four windows as the screen shows them, for a person to
// look at: run with MUXBRISK_SCREENSHOT_DIR set (under Xvfb with
// ImageMagick's import); skipped otherwise.
#include "platform/encoding.h"
#include "ui/win32/win32_test_support.h"

namespace ui::win32::testing {
namespace {

class Win32Screenshots : public LayoutsTest {
 protected:
  void SetUp() override {
    dir_ = screenshotDir();
    if (dir_.empty()) GTEST_SKIP() << "MUXBRISK_SCREENSHOT_DIR is not set";
  }
  void shoot(rt::Id window, const std::string& name) {
    EXPECT_TRUE(shootWindow(windowHwnd(window), dir_ + "/" + name + ".png")) << name;
  }
  std::string dir_;
};

TEST_F(Win32Screenshots, FourWindows) {
  open(kMainWindow);
  // The working page as the program shows it after start: the help page and
  // the settings are put away, a job is chosen and its command shown.
  api.writeBool(ref("helpPage"), rt::common::Visible, false);
  api.writeBool(ref("settingsGroup"), rt::common::Visible, false);
  auto* jobs = runtime().openWindow(kMainWindow)->find(unitNamed("jobCombo").id)->native();
  jobs->comboAdd("1 添加单字幕", 0);
  api.writeInt(ref("jobCombo"), rt::combo::CurrentIndex, 0);
  api.writeText(ref("videoPathEdit"), rt::edit::Content, "D:\\视频\\电影.mkv");
  api.writeText(ref("subtitle1PathEdit"), rt::edit::Content, "D:\\视频\\电影.简体.srt");
  api.writeText(ref("commandEdit"), rt::edit::Content,
                "ffmpeg -i \"D:\\视频\\电影.mkv\" -i \"D:\\视频\\电影.简体.srt\" -map 0 -map 1 -c copy "
                "-metadata:s:s:0 language=chi -metadata:s:s:0 title=\"简体中文\" \"D:\\视频\\电影_out.mkv\"");
  api.writeText(ref("templateView"), rt::edit::Content, "添加单字幕：视频 + 字幕1，语言与标题可选。");
  for (const char* label : {"videoVarLabel", "subtitle1VarLabel", "outputVarLabel"})
    api.writeBool(ref(label), rt::common::Visible, true);
  shoot(kMainWindow, "main_window");
  // The settings, in the place of the tracks, with the switch on.
  api.writeBool(ref("tracksGroup"), rt::common::Visible, false);
  api.writeInt(ref("settingsGroup"), rt::common::Top, 128);
  api.writeBool(ref("settingsGroup"), rt::common::Visible, true);
  SendMessageW(hwnd("settingsToggleButton"), BM_CLICK, 0, 0);
  SendMessageW(hwnd("autoCloseCheck"), BM_CLICK, 0, 0);
  shoot(kMainWindow, "main_window_settings");
  api.writeBool(ref("helpPage"), rt::common::Visible, true);
  api.writeBool(ref("mainPage"), rt::common::Visible, false);
  api.writeInt(ref("helpPage"), rt::common::Left, 2);
  api.writeInt(ref("helpPage"), rt::common::Top, -3);
  api.writeInt(ref("helpPage"), rt::common::Width, 798);
  api.writeInt(ref("helpPage"), rt::common::Height, 570);
  api.writeInt(ref("helpTextEdit"), rt::common::Left, 9);
  api.writeInt(ref("helpTextEdit"), rt::common::Top, 15);
  api.writeInt(ref("helpTextEdit"), rt::common::Width, 780);
  api.writeInt(ref("helpTextEdit"), rt::common::Height, 475);
  shoot(kMainWindow, "main_window_help");
  open(kReminderWindow);
  api.writeText(ref("versionLabel"), rt::label::Caption, "1.1");
  shoot(kReminderWindow, "update_reminder_window");
  open(kDownloadWindow);
  api.writeInt(ref("progressBar"), rt::processbar::Position, 42);
  api.writeText(ref("sizeLabel"), rt::label::Caption, "大小：12.5MB");
  api.writeText(ref("speedLabel"), rt::label::Caption, "速度：1.2MB/s");
  api.writeText(ref("percentLabel"), rt::label::Caption, "进度：42%");
  api.writeText(ref("receivedLabel"), rt::label::Caption, "已下载：5.2MB");
  shoot(kDownloadWindow, "update_download_window");
  open(kRunProgressWindow);
  api.writeText(ref("runOutputLabel"), rt::label::Caption, "正在生成：电影_out.mp4");
  api.writeInt(ref("runProgressBar"), rt::processbar::Position, 36);
  api.writeText(ref("runTimeLabel"), rt::label::Caption, "已用 0:15　剩余 0:26　36%");
  shoot(kRunProgressWindow, "run_progress_window");
}

}  // namespace
}  // namespace ui::win32::testing
