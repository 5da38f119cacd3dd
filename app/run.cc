// Running the composed command: it goes into a batch file of the run's own,
// which the command interpreter runs in a console of its own.
#include <chrono>

#include "app/app.h"
#include "app/run_command.h"
#include "app/ui.h"
#include "platform/batch_file.h"
#include "platform/process.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {
constexpr std::string_view kNoticeCaption = "----> 提示 <----";
// Numbered outputs tried before giving up on a free name.
constexpr int kNumberedOutputs = 999;

// The first NAME_out(n).ext that is not there yet, or empty.
std::string freeNumberedOutput(const std::string& output) {
  for (int n = 1; n <= kNumberedOutputs; ++n) {
    std::string candidate = numberedOutput(output, n);
    if (!rt::services::calls::fileExists(candidate)) return candidate;
  }
  return {};
}

// A composed command whose output file is already there: the user replaces
// it (this run's command gets ffmpeg's -y) or keeps it (the output moves to
// the first free numbered name, and the command box shows the new command).
// False when the user goes back instead. `output` is the file the run makes.
bool settleExistingOutput(std::string& command, std::string& output) {
  Composition& composed = globals().composed;
  if (!rt::services::calls::fileExists(output)) return true;
  const std::string kept = freeNumberedOutput(output);
  std::string text = "输出文件已经存在：\r\n" + output + "\r\n\r\n是：替换它（本次运行给 ffmpeg 加上 -y）\r\n";
  if (!kept.empty()) text += "否：保留它，输出到 " + kept + "\r\n";
  text += "取消：返回，不运行";
  const int32_t pressed = rt::services::calls::messageBox(text, platform::mb::YesNoCancel | platform::mb::IconQuestion,
                                              "----> 输出文件已存在 <----");
  if (pressed == answer::Yes) {
    command = withOverwrite(command);
    return true;
  }
  if (pressed != answer::No || kept.empty()) return false;
  composed.inputs.output = kept;
  composed.command = core::composeCommand(composed.templateText, composed.inputs, core::nativeShell());
  ui::setEditText(main_ids::commandEdit, composed.command);
  command = composed.command;
  output = kept;
  return true;
}

// A main window kept above all others would hide the console: it steps back
// while the run lasts, and takes its place again (in front) once the run has
// ended, its console closed, unless the user unchecked the option meanwhile.
void stepBackWhileRunning(const std::string& commandLine) {
  auto& g = globals();
  stopRunWatch();
  const int32_t window = rt::services::calls::windowHandle({kMainWindow, 0});
  setTopMost(window, false);
  const uint64_t run = ++g.runWatchRun;
  g.runWatchStop = false;
  g.runWatch = std::thread([run, commandLine, window] {
    while (!globals().runWatchStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rt::services::calls::postToUiThread([run, commandLine, window] {
        auto& g = globals();
        if (run != g.runWatchRun || g.runWatchStop || platform::startedProgramRunning(commandLine)) return;
        g.runWatchStop = true;
        if (ui::checked(main_ids::topMostCheck)) setTopMost(window, true);
      });
    }
  });
}

}  // namespace

void stopRunWatch() {
  auto& g = globals();
  g.runWatchStop = true;
  ++g.runWatchRun;
  if (g.runWatch.joinable()) g.runWatch.join();
}

int64_t onRun(const Args&) {
  using namespace main_ids;
  bool autoClose = ui::checked(autoCloseCheck);
  std::string command = ui::editText(commandEdit);
  if (command.empty()) {
    // An error box looks like one: with the error icon.
    rt::services::calls::messageBox("请生成代码后再尝试！", platform::mb::IconError, kErrorCaption);
    return 0;
  }
  // Where every run shares one batch file, one run at a time: a second would
  // rewrite the file under the first.
  const auto path = platform::batchFilePath();
  if (path && platform::batchRunsShareOneFile() && platform::startedProgramRunning(platform::batchCommandLine(*path))) {
    rt::services::calls::messageBox("上一次运行还没有结束。\r\n请等它结束（或关闭它的窗口）后再运行。", platform::mb::IconInformation,
                        kNoticeCaption);
    return 0;
  }
  // The output of the command as composed; a command edited by hand is the
  // user's own.
  std::string output;
  if (command == globals().composed.command) {
    output = core::outputPath(globals().composed.inputs);
    if (!settleExistingOutput(command, output)) return 0;
  }
  // Without auto-close the console waits for a key, so errors can be read;
  // with it, the console waits only when the command failed.
  std::string content = autoClose ? command + "\r\n@if %errorlevel% neq 0 Pause" : command + "\r\nPause";
  // The end-of-run report names the output (where the system gives one).
  if (path) platform::nameRunOutput(platform::batchCommandLine(*path), output);
  // A batch file that could not be written is never run: whatever file is
  // there may not be ours. The user learns where and why.
  const platform::BatchRun run = platform::startBatchRun(content);
  if (!run.started) {
    const std::string what = run.written ? "无法启动命令解释器，命令没有运行：" : "无法写入批处理文件，命令没有运行：";
    const std::string where = run.path.empty() ? std::string() : run.path + "\r\n";
    rt::services::calls::messageBox(what + "\r\n" + where + run.reason, platform::mb::IconError, kErrorCaption);
    return 0;
  }
  const std::string commandLine = platform::batchCommandLine(run.path);
  if (ui::checked(topMostCheck)) stepBackWhileRunning(commandLine);
  return 0;
}

}  // namespace app
