// The progress window of a run that shows in no console: how far ffmpeg has
// come (its -progress file against the main input's duration), the time
// taken and the time left, and the button that stops the run. The button
// takes no press until the window has been open for half a second (the
// timer's third tick), so that a key pressed twice on 运行 does not stop the
// run it has just started; the window's close box asks whether to stop.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/main_window.h"
#include "app/run_command.h"
#include "platform/files.h"
#include "runtime/services/calls.h"
#include "vocabulary/property.h"

namespace app {

namespace {

const rt::Api& api() { return main_window::api(); }
Ref inProgress(Id component) { return {kRunProgressWindow, component}; }

// The file name of a path, without its folder.
std::string fileName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The timer's ticks (of 200 ms) before 停止 takes a press.
constexpr int kTicksBeforeStop = 3;

void refresh();

}  // namespace

void showRunProgress() {
  using namespace progress_ids;
  rt::services::calls::loadWindow(kRunProgressWindow, kMainWindow, false);
  api().writeText(inProgress(runOutputLabel), rt::label::Caption, "正在生成：" + fileName(globals().runProgress->output));
  api().writeBool(inProgress(runStopButton), rt::common::Disabled, true);
  refresh();
}

void closeRunProgress() { rt::services::calls::destroyUnit(kRunProgressWindow); }

int64_t onRunProgressTick(const Args&) {
  auto& p = globals().runProgress;
  if (!p) return 0;
  if (++p->ticks == kTicksBeforeStop && !p->stopped)
    api().writeBool(inProgress(progress_ids::runStopButton), rt::common::Disabled, false);
  refresh();
  return 0;
}

namespace {

void refresh() {
  using namespace progress_ids;
  const auto& p = globals().runProgress;
  if (!p) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - p->started).count();
  std::string time = "已用 " + clockText(elapsed);
  int32_t percent = 0;
  if (p->stopped) {
    time = "正在停止……";
  } else if (p->duration > 0) {
    const auto done = progressSeconds(platform::readFile(p->progressFile).value_or(""));
    const double share = std::clamp(done.value_or(0) / p->duration, 0.0, 1.0);
    percent = static_cast<int32_t>(std::floor(share * 100));
    time += "　剩余 " + (share > 0 ? clockText(elapsed * (1 - share) / share) : std::string("--:--")) + "　" +
            std::to_string(percent) + "%";
  }
  api().writeInt(inProgress(runProgressBar), rt::processbar::Position, percent);
  api().writeText(inProgress(runTimeLabel), rt::label::Caption, time);
}

}  // namespace

int64_t onRunStop(const Args&) {
  using namespace progress_ids;
  auto& p = globals().runProgress;
  if (!p || p->stopped) return 0;
  p->stopped = true;
  p->run->stop();
  api().writeBool(inProgress(runStopButton), rt::common::Disabled, true);
  api().writeText(inProgress(runTimeLabel), rt::label::Caption, "正在停止……");
  return 0;
}

// The main window closes: the program ends, and the progress window with it
// (the run is then stopped by the program's end).
int64_t onMainWindowClose(const Args&) {
  if (globals().runProgress) {
    globals().runProgress.reset();  // closes without asking
    closeRunProgress();
  }
  return 1;
}

int64_t onRunProgressClose(const Args&) {
  auto& p = globals().runProgress;
  if (!p) return 1;  // the run has ended: the window goes
  if (!p->stopped &&
      rt::services::calls::messageBox("要停止这次运行吗？\r\n停止后输出文件不会生成，原有的输出文件不变。",
                                      ui::mb::YesNo | ui::mb::IconQuestion | ui::mb::DefButton2,
                                      "运行进度") == answer::Yes &&
      globals().runProgress)
    onRunStop(Args(std::span<ui::EventArg>()));
  // The window stays while the run goes: it closes with the run's end.
  return 0;
}

}  // namespace app
