// Pictures of the two update windows during a real download, for a person
// to look at: the program starts against a loopback server that offers a
// newer version and sends a large file slowly; the reminder appears, "是" is
// clicked, then "更新". Run with MUXBRISK_SCREENSHOT_DIR set (under Xvfb with
// ImageMagick's import); skipped otherwise.
#include <windows.h>

#include <filesystem>

#include "app/app.h"
#include "app/ids.h"
#include "app/program.h"
#include "app/update_source.h"
#include "platform/encoding.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_test_support.h"
#include "tests/support/page_server.h"

namespace ui::win32::testing {
namespace {

namespace fs = std::filesystem;

// The real program runs on this thread inside program.entry; step drives it from within that loop
// by reposting itself.
TEST(Win32UpdateScreenshots, BothUpdateWindowsDuringARealDownload) {
  const std::string dir = screenshotDir();
  if (dir.empty()) GTEST_SKIP() << "MUXBRISK_SCREENSHOT_DIR is not set";
  const fs::path home = fs::temp_directory_path() / ("muxbrisk-win32-update-" + std::to_string(GetCurrentProcessId()));
  fs::remove_all(home);
  fs::create_directories(home);

  testsupport::PageServer server;
  // A long note, which the reminder makes room for.
  testsupport::Answer note;
  // Its body is long text served as the version file.
  note.body = "1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30";
  server.answer("/ffmpeg/version.txt", note);
  testsupport::Answer executable;
  // 8 MiB sent in 8192-byte pieces with 20 ms between them is 1024 pieces, about 20 s, so the
  // download is still under way when the shot is taken 1.5 s after the click.
  executable.body.assign(8 << 20, 'x');
  executable.ranges = true;
  executable.pieceBytes = 8192;
  executable.pieceDelayMs = 20;
  server.answer(app::updateSource().executablePath, executable);
  // A copy of the real source is kept so it can be restored once entry returns; only the host is
  // redirected to the loopback server.
  const app::UpdateSource saved = app::updateSource();
  app::updateSource().host = server.host();

  const rt::ProgramDescription& program = app::muxbriskProgram();
  rt::RuntimeScope scope(program, ui::nativeBackend(), platform::wideToGbk((home / "muxbrisk.exe").wstring()));
  rt::Runtime& runtime = scope.get();
  uiBackend().initialise();
  auto hwndOf = [&](rt::Id window, rt::Id component) -> HWND {
    auto* w = runtime.openWindow(window);
    if (!w || !w->native()) return nullptr;
    auto* c = component ? w->find(component) : nullptr;
    auto* native = component ? (c ? c->native() : nullptr) : w->native();
    return native ? toHwnd(native->handle()) : nullptr;
  };
  bool reminderShot = false, downloadShot = false;
  DWORD clickedUpdate = 0;
  std::function<void()> step;
  // Each pass acts at most once: reminder visible gives its shot and a click on yes; download
  // window visible gives a click on update and a recorded tick; 1.5 s later the shot is taken, the
  // download stopped and both windows closed. That last branch returns without reposting, which
  // ends the chain.
  step = [&] {
    HWND reminder = hwndOf(app::kUpdateReminderWindow, 0);
    HWND download = hwndOf(app::kUpdateDownloadWindow, 0);
    if (!reminderShot && reminder && IsWindowVisible(reminder)) {
      reminderShot = shootWindow(reminder, dir + "/update_reminder_window.png");
      SendMessageW(hwndOf(app::kUpdateReminderWindow, app::reminder_ids::yesButton), BM_CLICK, 0, 0);
    } else if (download && IsWindowVisible(download) && !clickedUpdate) {
      SendMessageW(hwndOf(app::kUpdateDownloadWindow, app::download_ids::updateButton), BM_CLICK, 0, 0);
      clickedUpdate = GetTickCount();
    } else if (clickedUpdate && GetTickCount() - clickedUpdate > 1500) {
      downloadShot = shootWindow(download, dir + "/update_download_window.png");
      app::globals().updateDownloader->stopTask();
      SendMessageW(download, WM_CLOSE, 0, 0);
      if (HWND main = hwndOf(app::kMainWindow, 0)) SendMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    Sleep(20);
    uiBackend().post(step);
  };
  uiBackend().post(step);
  // Blocks while the program runs; the posted step runs inside its message handling.
  program.entry(rt::applicationInterface());
  runtime.exitSequence();
  app::updateSource() = saved;
  EXPECT_TRUE(reminderShot);
  EXPECT_TRUE(downloadShot);
  std::error_code ignored;
  // The working directory is moved out of home first, in case it is still there, because Windows
  // refuses to remove a directory that is some process's current directory.
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(home, ignored);
}

}  // namespace
}  // namespace ui::win32::testing
