// Command composition: the selected job's template from data.ini filled with
// the input fields.
#include "app/app.h"
#include "core/command_text.h"
#include "app/config.h"
#include "app/ui.h"

namespace app {

int64_t onGenerate(const Args&) {
  using namespace main_ids;
  const core::CommandInputs inputs{
      .video = ui::editText(videoPathEdit),
      .cover = ui::editText(coverPathEdit),
      .audio1 = ui::editText(audio1PathEdit),
      .audio2 = ui::editText(audio2PathEdit),
      .subtitle1 = ui::editText(subtitle1PathEdit),
      .subtitle2 = ui::editText(subtitle2PathEdit),
      .audio1Language = ui::comboText(audio1LangCombo),
      .audio1Title = ui::editText(audio1TitleEdit),
      .audio2Language = ui::comboText(audio2LangCombo),
      .audio2Title = ui::editText(audio2TitleEdit),
      .subtitle1Language = ui::comboText(subtitle1LangCombo),
      .subtitle1Title = ui::editText(subtitle1TitleEdit),
      .subtitle2Language = ui::comboText(subtitle2LangCombo),
      .subtitle2Title = ui::editText(subtitle2TitleEdit),
      .videoDirectory = ui::editText(videoDirEdit),
  };
  // A fresh read of the template; the view above plays no part.
  const std::string templateText = readConfig(core::section::commands, std::to_string(ui::comboIndex(jobCombo)));
  ui::setEditText(commandEdit, core::composeCommand(templateText, inputs, core::nativeShell()));
  return 0;
}

}  // namespace app
