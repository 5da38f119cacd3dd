// Running the composed command: it goes into a batch file of the run's own,
// which the command interpreter runs in a console of its own.
#include <chrono>

#include "app/app.h"
#include "app/run_check.h"
#include "app/run_command.h"
#include "app/main_window.h"
#include "platform/batch_file.h"
#include "platform/process.h"
#include "media/findings.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {
constexpr std::string_view kNoticeCaption = "----> 提示 <----";
constexpr std::string_view kCheckCaption = "----> 运行前检查 <----";
constexpr std::string_view kExistsCaption = "----> 输出文件已存在 <----";
constexpr std::string_view kRunEndCaption = "----> 运行结束 <----";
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

// The one question before a run, when there is something to ask: what the
// check found (the user runs anyway or goes back), and a composed command's
// output that is already there (the user replaces it, and this run's command
// gets ffmpeg's -y, or keeps it, and the output moves to the first free
// numbered name, which the command box then shows). False when the user goes
// back. `output` is the file the run makes (empty: the user's own command).
bool confirmRun(const std::vector<media::Finding>& found, std::string& command, std::string& output) {
  Composition& composed = globals().composed;
  const bool exists = !output.empty() && rt::services::calls::fileExists(output);
  if (found.empty() && !exists) return true;
  const std::string anyway = found.empty() ? "" : "仍然运行，";
  std::string text = found.empty() ? "" : findingsText(found) + "\r\n";
  if (!exists) {
    text += "是：仍然运行\r\n否：返回，不运行";
    const uint32_t icon = media::anyError(found) ? ui::mb::IconError : ui::mb::IconWarning;
    return rt::services::calls::messageBox(text, ui::mb::YesNo | icon, kCheckCaption) == answer::Yes;
  }
  const std::string kept = freeNumberedOutput(output);
  text += "输出文件已经存在：\r\n" + output + "\r\n\r\n是：" + anyway + "替换它（本次运行给 ffmpeg 加上 -y）\r\n";
  if (!kept.empty()) text += "否：" + anyway + "保留它，输出到 " + kept + "\r\n";
  text += "取消：返回，不运行";
  const uint32_t icon = media::anyError(found) ? ui::mb::IconError
                        : found.empty()        ? ui::mb::IconQuestion
                                               : ui::mb::IconWarning;
  const int32_t pressed = rt::services::calls::messageBox(text, ui::mb::YesNoCancel | icon,
                                                          found.empty() ? kExistsCaption : kCheckCaption);
  if (pressed == answer::Yes) {
    command = withOverwrite(command);
    return true;
  }
  if (pressed != answer::No || kept.empty()) return false;
  composed.inputs.output = kept;
  composed.command = core::composeCommand(composed.templateText, composed.inputs, core::nativeShell());
  main_window::setEditText(main_ids::commandEdit, composed.command);
  command = composed.command;
  output = kept;
  return true;
}

// The run's end, as the window learns it: a main window kept above all
// others would hide the console, so it steps back while the run lasts and
// takes its place again (in front) once the run has ended, its console
// closed, unless the user unchecked the option meanwhile. Where the system
// tells the window how the run ended (Windows), a success names the output
// file, as the console that showed the run may have closed by itself.
void watchRun(const std::string& commandLine, const std::string& output) {
  auto& g = globals();
  stopRunWatch();
  const int32_t window = rt::services::calls::windowHandle({kMainWindow, 0});
  const bool stepBack = main_window::checked(main_ids::topMostCheck);
  if (stepBack) setTopMost(window, false);
  const uint64_t run = ++g.runWatchRun;
  g.runWatchStop = false;
  g.runWatch = std::thread([run, commandLine, output, window, stepBack] {
    while (!globals().runWatchStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      rt::services::calls::postToUiThread([run, commandLine, output, window, stepBack] {
        auto& g = globals();
        if (run != g.runWatchRun || g.runWatchStop || platform::startedProgramRunning(commandLine)) return;
        g.runWatchStop = true;
        if (stepBack && main_window::checked(main_ids::topMostCheck)) setTopMost(window, true);
        const std::optional<int> exitCode = platform::startedProgramExitCode(commandLine);
        if (exitCode == 0 && !output.empty() && rt::services::calls::fileExists(output))
          rt::services::calls::messageBox("命令已运行完毕（退出码 0）。\r\n输出文件：" + output,
                                          ui::mb::IconInformation, kRunEndCaption);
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
  bool autoClose = main_window::checked(autoCloseCheck);
  std::string command = main_window::editText(commandEdit);
  if (command.empty()) {
    // An error box looks like one: with the error icon.
    rt::services::calls::messageBox("请生成代码后再尝试！", ui::mb::IconError, kErrorCaption);
    return 0;
  }
  // Where every run shares one batch file, one run at a time: a second would
  // rewrite the file under the first.
  const auto path = platform::batchFilePath();
  if (path && platform::batchRunsShareOneFile() && platform::startedProgramRunning(platform::batchCommandLine(*path))) {
    rt::services::calls::messageBox("上一次运行还没有结束。\r\n请等它结束（或关闭它的窗口）后再运行。", ui::mb::IconInformation,
                        kNoticeCaption);
    return 0;
  }
  // The output of the command as composed; a command edited by hand is the
  // user's own.
  std::string output;
  if (command == globals().composed.command) output = core::outputPath(globals().composed.inputs);
  if (!confirmRun(checkBeforeRun(command), command, output)) return 0;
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
    rt::services::calls::messageBox(what + "\r\n" + where + run.reason, ui::mb::IconError, kErrorCaption);
    return 0;
  }
  watchRun(platform::batchCommandLine(run.path), output);
  return 0;
}

}  // namespace app
