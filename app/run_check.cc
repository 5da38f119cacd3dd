#include "app/run_check.h"

#include <algorithm>

#include "app/app.h"
#include "app/main_window.h"
#include "core/input_catalogue.h"
#include "core/shell_syntax.h"
#include "media/check.h"
#include "media/ffmpeg_plan.h"
#include "media/finding_texts.h"
#include "runtime/services/calls.h"
#include "ui/ui.h"
#include "text/gbk_text.h"

namespace app {

namespace {

media::Prober* standIn = nullptr;

// Findings another part of the run speaks for.
bool leftToOthers(media::Kind kind) {
  switch (kind) {
    case media::Kind::needsShell:            // the window runs the line through the shell
    case media::Kind::outputExists:          // the existing-output question asks
    case media::Kind::outputReplaced:
    case media::Kind::commandTooLongForCmd:  // only the other build's cmd could not run it
      return true;
    default:
      return false;
  }
}

// The job's file boxes as the check knows them: for the command 生成
// composed, what it was composed from; for a command typed by hand, the
// paths the boxes hold now, so that a finding can still name its box.
media::Subject subjectOf(const std::string& command) {
  const Composition& composed = globals().composed;
  const bool asComposed = command == composed.command;
  media::Subject s;
  s.job = main_window::comboIndex(main_ids::jobCombo);
  s.command = command;
  const core::CommandInputs inputs = asComposed ? composed.inputs : inputsInTheWindow();
  for (const core::InputKind& k : core::kInputKinds)
    s.boxes.push_back({std::string(k.placeholder), core::pastedPath(inputs.*k.member),
                       asComposed && text::findText(composed.templateText, k.placeholder) > 0});
  s.cmdLength = asComposed ? core::composeCommand(composed.templateText, composed.inputs, core::Shell::cmd).size()
                           : command.size();
  return s;
}

}  // namespace

media::Prober& runProber() {
  static media::FfprobeProber ffprobe;
  return standIn ? *standIn : static_cast<media::Prober&>(ffprobe);
}

void setRunProber(media::Prober* prober) { standIn = prober; }

std::vector<media::Finding> checkBeforeRun(const std::string& command, media::Checked* checked) {
  media::Prober& prober = runProber();
  if (!prober.available()) return {};
  media::Checked all = media::check(subjectOf(command), prober);
  std::vector<media::Finding> found = all.found;
  if (checked) *checked = std::move(all);
  std::erase_if(found, [](const media::Finding& f) { return leftToOthers(f.kind); });
  return found;
}

std::string findingsText(const std::vector<media::Finding>& found) {
  std::string text = "运行前的检查发现：\r\n";
  for (const media::Finding& f : found) {
    text += std::string("\r\n") + (media::isError(f) ? "错误：" : "提醒：") +
            media::describe(f, media::Language::chinese) + "\r\n    办法：" +
            media::describeFix(f, media::Language::chinese) + "\r\n";
  }
  return text;
}

media::Cured cureBeforeRun(const std::string& command, const media::Checked& checked, media::CureLevel level) {
  if (checked.argv.empty()) return media::Cured{.checked = checked, .command = command};
  return media::cure(subjectOf(command), checked, runProber(), level);
}

std::string curesText(const std::vector<media::Cure>& cures) {
  std::string text;
  for (const media::Cure& c : cures) text += "    " + media::describeCure(c, media::Language::chinese) + "\r\n";
  return text;
}

namespace {

bool sayTheCuredCommandIsUnsafe() {
  rt::services::calls::messageBox("修正后的命令不能安全地生成：有的参数经过命令解释器后会变样。命令没有运行。",
                                  ui::mb::IconError, kErrorCaption);
  return false;
}

// The composition of a cured command: its arguments as a template whose one
// placeholder is the output, so that a numbered output or the run's
// temporary name composes it again through both locks.
std::optional<Composition> curedComposition(const std::vector<std::string>& argv) {
  const core::Shell shell = core::nativeShell();
  const auto args = media::readFfmpegArgs({argv.begin() + 1, argv.end()});
  if (!args) return std::nullopt;
  const auto outputAt = argv.begin() + 1 + static_cast<long>(args->outputAt);
  const std::vector<std::string> before(argv.begin(), outputAt), after(outputAt + 1, argv.end());
  Composition c;
  c.templateText = core::argumentsLine(before, shell) + " {o}" + (after.empty() ? "" : " " + core::argumentsLine(after, shell));
  c.inputs = globals().composed.inputs;
  c.inputs.output = args->output;
  core::CommandFault fault{};
  const auto line = core::composeChecked(c.templateText, c.inputs, shell, fault);
  std::string error;
  if (!line || core::splitCommand(*line, shell, error) != argv) return std::nullopt;
  c.command = *line;
  return c;
}

}  // namespace

bool takeCuredCommand(const media::Cured& cured, std::string& command, std::string& output) {
  if (cured.refused || cured.checked.argv.empty()) return sayTheCuredCommandIsUnsafe();
  Composition& composed = globals().composed;
  if (!output.empty() && command == composed.command) {
    std::optional<Composition> c = curedComposition(cured.checked.argv);
    if (!c) return sayTheCuredCommandIsUnsafe();
    composed = std::move(*c);
    command = composed.command;
    output = composed.inputs.output;
  } else {
    command = cured.command;  // the user's own line, cured: lineOfArguments made it
  }
  main_window::setEditText(main_ids::commandEdit, command);
  return true;
}

}  // namespace app
