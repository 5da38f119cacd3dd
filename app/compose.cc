// Command composition: the selected job's template from data.ini with its
// fifteen placeholders replaced by the input fields.
#include "app/app.h"
#include "app/config.h"
#include "app/ui.h"
#include "platform/path.h"
#include "runtime/services/calls.h"

namespace app {

namespace {

using namespace main_ids;
using rt::svc::findTextReverse;
using rt::svc::textLeft;
using rt::svc::textLength;
using rt::svc::textRight;

// The output path: the video's recorded directory, its base name, "_out."
// and its extension.
std::string outputPath() {
  std::string path = ui::editText(videoPathEdit);
  int32_t length = textLength(path);
  int32_t lastSeparator = findTextReverse(path, std::string(1, platform::kPathSeparator));
  std::string name = textRight(path, length - lastSeparator);
  std::string base = textLeft(name, findTextReverse(name, ".") - 1);
  std::string extension = textRight(path, length - findTextReverse(path, "."));
  return ui::editText(videoDirEdit) + base + "_out." + extension;
}

}  // namespace

int64_t onGenerate(const Args&) {
  // A fresh read of the template; the view above plays no part.
  std::string command =
      readConfig(section::commands, std::to_string(ui::comboIndex(jobCombo)));
  // In this order: a value holding a later placeholder has it replaced too.
  const std::pair<std::string_view, std::string> values[] = {
      {"{v}", ui::editText(videoPathEdit)},
      {"{c}", ui::editText(coverPathEdit)},
      {"{a1}", ui::editText(audio1PathEdit)},
      {"{a2}", ui::editText(audio2PathEdit)},
      {"{s1}", ui::editText(subtitle1PathEdit)},
      {"{s2}", ui::editText(subtitle2PathEdit)},
      {"{al1}", ui::comboText(audio1LangCombo)},
      {"{at1}", ui::editText(audio1TitleEdit)},
      {"{al2}", ui::comboText(audio2LangCombo)},
      {"{at2}", ui::editText(audio2TitleEdit)},
      {"{sl1}", ui::comboText(subtitle1LangCombo)},
      {"{st1}", ui::editText(subtitle1TitleEdit)},
      {"{sl2}", ui::comboText(subtitle2LangCombo)},
      {"{st2}", ui::editText(subtitle2TitleEdit)},
      {"{o}", outputPath()},
  };
  for (const auto& [placeholder, value] : values) command = rt::svc::replaceAll(command, placeholder, value);
  ui::setEditText(commandEdit, command);
  return 0;
}

}  // namespace app
