// Running the composed command: it goes into a batch file of the run's own,
// which the command interpreter runs in a console of its own.
#include <algorithm>
#include <cstdlib>
#include <random>

#include "app/app.h"
#include "app/run_check.h"
#include "app/run_command.h"
#include "app/run_end.h"
#include "app/run_leftovers.h"
#include "app/run_output.h"
#include "app/main_window.h"
#include "platform/command_search.h"
#include "platform/console_run.h"
#include "platform/files.h"
#include "platform/user_temp_dir.h"
#include "core/shell_syntax.h"
#include "text/ascii.h"
#include "media/cures.h"
#include "media/findings.h"
#include "media/partial_output.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {
constexpr std::string_view kNoticeCaption = "----> 提示 <----";
constexpr std::string_view kCheckCaption = "----> 运行前检查 <----";
constexpr std::string_view kExistsCaption = "----> 输出文件已存在 <----";
constexpr std::string_view kStaleCaption = "----> 输入已改动 <----";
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
// back. `output` is the file the run makes (empty: a command whose output is
// not known), `line` the command read into its arguments, when it could be;
// `replace` becomes true when the user chose to replace the output.
// Going back is 取消 (and Esc) in both forms of the question, so no button
// means "go back" in one form and "run" in the other; when the check found
// an error it is also the default button, so that Enter runs nothing.
bool confirmRun(const std::vector<media::Finding>& found, std::string& command, std::string& output,
                std::optional<RunLine>& line, bool& replace) {
  Composition& composed = globals().composed;
  const bool exists = !output.empty() && rt::services::calls::fileExists(output);
  if (found.empty() && !exists) return true;
  const bool error = media::anyError(found);
  const std::string anyway = found.empty() ? "" : "仍然运行，";
  std::string text = found.empty() ? "" : findingsText(found) + "\r\n";
  if (!exists) {
    text += "确定：仍然运行\r\n取消：返回，不运行";
    const uint32_t flags = error ? ui::mb::IconError | ui::mb::DefButton2 : ui::mb::IconWarning;
    return rt::services::calls::messageBox(text, ui::mb::OkCancel | flags, kCheckCaption) == answer::Ok;
  }
  const std::string kept = freeNumberedOutput(output);
  text += "输出文件已经存在：\r\n" + output + "\r\n\r\n是：" + anyway + "替换它（本次运行给 ffmpeg 加上 -y）\r\n";
  if (!kept.empty()) text += "否：" + anyway + "保留它，输出到 " + kept + "\r\n";
  text += "取消：返回，不运行";
  const uint32_t flags = error          ? ui::mb::IconError | ui::mb::DefButton3
                        : found.empty() ? ui::mb::IconQuestion
                                        : ui::mb::IconWarning;
  const int32_t pressed = rt::services::calls::messageBox(text, ui::mb::YesNoCancel | flags,
                                                          found.empty() ? kExistsCaption : kCheckCaption);
  if (pressed == answer::Yes) {
    command = withOverwrite(command, core::nativeShell());
    replace = true;
    return true;
  }
  if (pressed != answer::No || kept.empty()) return false;
  const auto refused = [&] {
    rt::services::calls::messageBox("输出到 " + kept + " 的命令不能安全地生成，命令没有运行。", ui::mb::IconError,
                                    kErrorCaption);
    return false;
  };
  if (line) line->argv[line->outputAt] = kept;
  if (command == composed.command && (!line || output == core::outputPath(composed.inputs))) {
    // The numbered name goes through both locks of the composition, as every
    // composed line does; a line they refuse is not run.
    core::CommandInputs numbered = composed.inputs;
    numbered.output = kept;
    core::CommandFault fault{};
    std::optional<std::string> recomposed =
        core::composeChecked(composed.templateText, numbered, core::nativeShell(), fault);
    if (!recomposed) return refused();
    composed.inputs = std::move(numbered);
    composed.command = std::move(*recomposed);
    command = composed.command;
  } else {
    // A command of the user's own: its arguments with the numbered name,
    // written again with core's quoting.
    std::optional<std::string> renamed = line ? lineText(*line, core::nativeShell()) : std::nullopt;
    if (!renamed) return refused();
    command = std::move(*renamed);
  }
  main_window::setEditText(main_ids::commandEdit, command);
  output = kept;
  return true;
}

enum class CureAnswer { cure, asItIs, back };

// What the check found, with the cures it has, one line each: the user runs
// the cured command (是), the command as it stands (否), or goes back (取消,
// and Esc). After an error the default button is 取消, so that Enter never
// runs a command the check refused; after warnings alone it is 否, which
// runs the command as it stands, as Enter does when there is no cure.
CureAnswer askAboutCures(const std::vector<media::Finding>& found, const std::vector<media::Cure>& cures) {
  const bool error = media::anyError(found);
  const std::string text = findingsText(found) + "\r\n修正（只改本次运行的命令，data.ini 不变）：\r\n" +
                           curesText(cures) + "\r\n是：修正后运行\r\n否：仍然运行，不修正\r\n取消：返回，不运行";
  const uint32_t flags = error ? ui::mb::IconError | ui::mb::DefButton3 : ui::mb::IconWarning | ui::mb::DefButton2;
  const int32_t pressed = rt::services::calls::messageBox(text, ui::mb::YesNoCancel | flags, kCheckCaption);
  return pressed == answer::Yes ? CureAnswer::cure : pressed == answer::No ? CureAnswer::asItIs : CureAnswer::back;
}

// The check's findings before a run, and its cures when it has any: the
// findings the user should still hear (none once they chose to run the
// command as it stands), or nullopt when the user goes back. A cured command
// is checked again. The errors' cures are offered first and alone: a
// warning's cure changes what the user chose (the container, how the cover
// or a subtitle is kept) for a command that would run, so it is a question
// of its own, asked once no error is left; the remaining warnings then come
// as any command's do.
std::optional<std::vector<media::Finding>> checkAndCure(std::string& command, std::string& output,
                                                        media::Checked& checked) {
  std::vector<media::Finding> found = checkBeforeRun(command, &checked);
  for (bool errors = media::anyError(found); !found.empty(); errors = false) {
    const media::Cured cured =
        cureBeforeRun(command, checked, errors ? media::CureLevel::errors : media::CureLevel::all);
    if (cured.applied.empty()) return found;
    switch (askAboutCures(found, cured.applied)) {
      case CureAnswer::back:
        return std::nullopt;
      case CureAnswer::asItIs:
        return std::vector<media::Finding>{};
      case CureAnswer::cure:
        break;
    }
    if (!takeCuredCommand(cured, command, output)) return std::nullopt;
    found = checkBeforeRun(command, &checked);
    if (!errors) break;
  }
  return found;
}

// Where every run shares one batch file, one run at a time: a second would
// rewrite the file under the first.
void sayThePreviousRunGoesOn() {
  rt::services::calls::messageBox("上一次运行还没有结束。\r\n请等它结束（或关闭它的窗口）后再运行。", ui::mb::IconInformation,
                                  kNoticeCaption);
}

// A command that runs ffmpeg by its bare name, which the run would not
// find: its console would only say that the name is not a command (Linux:
// exit 127), so the window says so before anything runs, and how to get it.
// A composed command's output is read with ffprobe once the run has ended,
// so there ffprobe missing is said the same way. True when it said so.
bool saidFfmpegIsMissing(const std::string& command, bool composed) {
  std::string error;
  const auto argv = core::splitCommand(command, core::nativeShell(), error);
  if (!argv || argv->empty()) return false;
  const std::string program = text::lowerAscii(argv->front());
  if (program != "ffmpeg" && program != "ffmpeg.exe") return false;
  const bool ffprobe = platform::findCommand("ffprobe").has_value();
  if (platform::findCommand(argv->front()) && (ffprobe || !composed)) return false;
  const std::string missing = platform::findCommand(argv->front()) ? "ffprobe（运行后用它检查输出文件）"
                              : ffprobe                             ? "ffmpeg"
                                                                    : "ffmpeg 和 ffprobe";
  rt::services::calls::messageBox("找不到 " + missing + "，命令没有运行。\r\n\r\n" + platform::howToGetFfmpeg(),
                                  ui::mb::IconError, kErrorCaption);
  return true;
}

// Whether a run the window started still makes `output`. Runs that have
// ended leave the list here.
bool outputBeingMade(const std::string& output) {
  auto& runs = globals().outputRuns;
  std::erase_if(runs, [](const auto& r) { return !r.second->running(); });
  return std::any_of(runs.begin(), runs.end(), [&](const auto& r) { return r.first == output; });
}

void sayTheOutputIsBeingMade(const std::string& output) {
  rt::services::calls::messageBox("这个输出文件正在由上一次运行生成：\r\n" + output +
                                      "\r\n\r\n本次没有运行。请等上一次运行结束（或关闭它的窗口）后再运行。",
                                  ui::mb::IconInformation, kNoticeCaption);
}

// The run's end, posted from the run's own thread: a main window
// kept above all others would hide the console, so it steps back while the
// run lasts and takes its place again (in front) once the run has ended, its
// console closed, unless the user unchecked the option meanwhile. Then it
// says how the run ended where there is something to say (run_end.h). A
// verified run is finished whichever run came later: its temporary file
// takes the output's name or goes, and the window says which.
void runEnded(uint64_t run, const platform::ConsoleRunEnd& end, const std::string& output,
              const std::optional<VerifiedRun>& verified, int32_t window, bool stepBack) {
  bool stopped = false;
  if (auto& progress = globals().runProgress; progress && progress->number == run) {
    stopped = progress->stopped;
    progress.reset();
    closeRunProgress();
  }
  if (verified) {
    const RunEndNotice notice = finishVerifiedRun(*verified, end, runProber(), stopped);
    forgetRunFiles(run);
    if (run == globals().consoleRunNumber && stepBack && main_window::checked(main_ids::topMostCheck))
      setTopMost(window, true);
    rt::services::calls::messageBox(notice.text, notice.failed ? ui::mb::IconError : ui::mb::IconInformation,
                                    kRunEndCaption);
    return;
  }
  if (run != globals().consoleRunNumber) return;
  if (stepBack && main_window::checked(main_ids::topMostCheck)) setTopMost(window, true);
  const bool outputExists = !output.empty() && rt::services::calls::fileExists(output);
  if (const auto notice = runEndNotice(end, output, outputExists))
    rt::services::calls::messageBox(notice->text, notice->failed ? ui::mb::IconError : ui::mb::IconInformation,
                                    kRunEndCaption);
}

// Starts the run of the batch text; `output` is the file it makes (empty:
// the user's own command), `verified` how its end is finished when the window
// verifies it. A batch file that could not be written is never run: whatever
// file is there may not be ours. The user learns where and why.
// `duration` is the main input's, for the progress window of a run that
// shows in no console (its VerifiedRun names a progress file).
void startRun(std::string_view content, const std::string& output, std::optional<VerifiedRun> verified,
              double duration = 0) {
  const bool followed = verified && !verified->progress.empty();
  const std::string progressFile = followed ? verified->progress : std::string();
  auto& g = globals();
  const uint64_t run = g.consoleRunNumber + 1;
  const int32_t window = rt::services::calls::windowHandle({kMainWindow, 0});
  const bool stepBack = main_window::checked(main_ids::topMostCheck);
  platform::ConsoleRun::Started started = platform::ConsoleRun::start(
      content,
      [run, output, verified, window, stepBack](const platform::ConsoleRunEnd& end) {
        rt::services::calls::postToUiThread(
            [run, end, output, verified, window, stepBack] { runEnded(run, end, output, verified, window, stepBack); });
      },
      !followed);
  // The log a run that did not start leaves behind (made for its short name).
  if (!started.run && verified) platform::deleteFile(verified->log);
  if (started.failure == platform::ConsoleRun::Failure::busy) {
    sayThePreviousRunGoesOn();
    return;
  }
  if (!started.run) {
    const std::string what = started.failure == platform::ConsoleRun::Failure::notStarted
                                 ? "无法启动命令解释器，命令没有运行："
                                 : "无法写入批处理文件，命令没有运行：";
    const std::string where = started.path.empty() ? std::string() : started.path + "\r\n";
    rt::services::calls::messageBox(what + "\r\n" + where + started.reason, ui::mb::IconError, kErrorCaption);
    return;
  }
  g.consoleRun = std::move(started.run);
  g.consoleRunNumber = run;
  if (!output.empty()) g.outputRuns.emplace_back(output, g.consoleRun);
  if (verified) recordRunFiles(run, g.consoleRun, {verified->partial, verified->log, verified->progress});
  if (followed) {
    g.runProgress = RunProgress{.run = g.consoleRun, .number = run, .output = output, .progressFile = progressFile,
                                .duration = duration, .started = std::chrono::steady_clock::now()};
    showRunProgress();
    return;
  }
  if (stepBack) setTopMost(window, false);
}

// The main input's duration in seconds as ffprobe gave it to the check, or 0.
double mainInputDuration(const media::Checked& checked) {
  if (checked.probes.empty()) return 0;
  const auto found = checked.probes[0].format.find("duration");
  return found == checked.probes[0].format.end() ? 0 : std::atof(found->second.c_str());
}

// The verified form of a run of `line`, whose output is `output`, as
// `checked` read its inputs: `partial` becomes the line with the temporary
// file in place of the output (and ffmpeg's -y when the user chose to
// replace). nullopt when the check read no inputs (no ffprobe) or the line
// is not one ffmpeg line with that output (the run then goes as the command
// stands).
std::optional<VerifiedRun> verifiedRun(const media::Checked& checked, const std::optional<RunLine>& line,
                                       const std::string& output, bool replace, RunLine& partial) {
  if (checked.argv.empty() || !line || line->output() != output) return std::nullopt;
  const auto args = media::readFfmpegArgs({line->argv.begin() + 1, line->argv.end()});
  if (!args) return std::nullopt;
  VerifiedRun run;
  run.output = output;
  run.partial = media::partialNameFor(output);
  // ffmpeg reads FFREPORT's log name through the ANSI code page: in a
  // folder whose name that code page lacks, the log goes where ffmpeg can
  // open it (an ASCII name in the user's temporary folder, say).
  run.log = platform::ansiReachablePath(logPathFor(run.partial),
                                        "muxbrisk-report-" + std::to_string(std::random_device{}()) + ".log");
  run.replace = replace;
  run.plan = media::planOutput(*args, checked.probes);
  run.container = media::containerOf(output);
  partial = *line;
  partial.argv[partial.outputAt] = run.partial;
  if (replace) overwrite(partial);
  return run;
}

// The command 生成 composed, while the boxes now hold other inputs: the user
// composes it again (the default) and runs that, runs it as it stands, or
// goes back; 是 is the first button and so the default. False when the user
// goes back or composing again failed.
bool askAboutAStaleCommand(std::string& command) {
  const Composition& composed = globals().composed;
  if (command != composed.command) return true;
  core::CommandInputs now = inputsInTheWindow();
  now.output = composed.inputs.output;
  if (now == composed.inputs) return true;
  const int32_t pressed = rt::services::calls::messageBox(
      "命令框中的命令是按生成时的输入写的，之后输入又改过了。\r\n\r\n是：按现在的输入重新生成命令，再运行\r\n"
      "否：仍运行命令框中的命令\r\n取消：返回，不运行",
      ui::mb::YesNoCancel | ui::mb::IconQuestion, kStaleCaption);
  if (pressed == answer::No) return true;
  if (pressed != answer::Yes) return false;
  onGenerate(Args(std::span<ui::EventArg>()));
  command = main_window::editText(main_ids::commandEdit);
  return !command.empty() && command == globals().composed.command;
}

}  // namespace

int64_t onRun(const Args&) {
  using namespace main_ids;
  bool autoClose = main_window::checked(autoCloseCheck);
  std::string command = main_window::editText(commandEdit);
  if (command.empty()) {
    // An error box looks like one: with the error icon.
    rt::services::calls::messageBox("请生成代码后再尝试！", ui::mb::IconError, kErrorCaption);
    return 0;
  }
  if (!askAboutAStaleCommand(command)) return 0;
  // The command read into its arguments, composed, edited or typed alike,
  // and its output: the last argument that is no option's value. A composed
  // command that is not one ffmpeg line writes where its composition put the
  // output; any other command whose output is not found runs as it stands.
  const core::Shell shell = core::nativeShell();
  std::optional<RunLine> line = readRunLine(command, shell);
  std::string output = line                                   ? line->output()
                       : command == globals().composed.command ? core::outputPath(globals().composed.inputs)
                                                               : std::string();
  if (saidFfmpegIsMissing(command, !output.empty())) return 0;
  // One run per output at a time: a second would write the same file.
  if (!output.empty() && outputBeingMade(output)) {
    sayTheOutputIsBeingMade(output);
    return 0;
  }
  if (!platform::ConsoleRun::canStart()) {
    sayThePreviousRunGoesOn();
    return 0;
  }
  media::Checked checked;
  const std::optional<std::vector<media::Finding>> found = checkAndCure(command, output, checked);
  if (!found) return 0;
  // The line as the check finally read it: a cure may have changed the
  // output's name.
  if (!checked.argv.empty()) line = runLineOf(checked.argv);
  if (line) output = line->output();
  bool replace = false;
  if (!confirmRun(*found, command, output, line, replace)) return 0;
  if (!output.empty() && outputBeingMade(output)) {
    sayTheOutputIsBeingMade(output);
    return 0;
  }
  std::optional<VerifiedRun> verified;
  RunLine partial;
  if (!output.empty()) verified = verifiedRun(checked, line, output, replace, partial);
  // A run that shows in no console shows its progress in a window of the
  // program's own, from what ffmpeg writes to a file beside its log.
  // The user may choose this for every run.
  const bool followed = !platform::ConsoleRun::showsConsole() || main_window::checked(progressInWindowCheck);
  if (verified && followed) {
    verified->progress = verified->partial + ".progress";
    followProgress(partial, verified->progress);
  }
  // The verified run's line goes into its batch file as written here, once.
  const std::optional<std::string> partialText = verified ? lineText(partial, shell) : std::nullopt;
  if (partialText) {
    const std::string content = verifiedBatchText(*partialText, verified->log, shell,
                                                  followed    ? PauseAt::never
                                                  : autoClose ? PauseAt::failure
                                                              : PauseAt::end);
    startRun(content, output, std::move(verified), mainInputDuration(checked));
    return 0;
  }
  // Without auto-close the console waits for a key, so errors can be read;
  // with it, the console waits only when the command failed.
  std::string content = autoClose ? command + "\r\n@if %errorlevel% neq 0 Pause" : command + "\r\nPause";
  startRun(content, output, std::nullopt);
  return 0;
}

}  // namespace app
