#include "app/run_check.h"

#include <algorithm>

#include "app/app.h"
#include "app/main_window.h"
#include "core/fields.h"
#include "core/shell_syntax.h"
#include "media/check.h"
#include "media/finding_texts.h"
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
  const core::CommandInputs inputs = asComposed ? composed.inputs : core::CommandInputs{
      .video = main_window::editText(main_ids::videoPathEdit),
      .cover = main_window::editText(main_ids::coverPathEdit),
      .audio1 = main_window::editText(main_ids::audio1PathEdit),
      .audio2 = main_window::editText(main_ids::audio2PathEdit),
      .subtitle1 = main_window::editText(main_ids::subtitle1PathEdit),
      .subtitle2 = main_window::editText(main_ids::subtitle2PathEdit),
  };
  for (const core::FileField& f : core::kFileFields)
    s.boxes.push_back({std::string(f.placeholder), core::pastedPath(inputs.*f.value),
                       asComposed && text::findText(composed.templateText, f.placeholder) > 0});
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

}  // namespace app
