// Command composition: the selected job's template from data.ini filled with
// the input fields, checked so that no value can become a command.
#include "app/app.h"
#include "core/command_text.h"
#include "core/fields.h"
#include "app/config.h"
#include "app/main_window.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"
#include "text/gbk_text.h"

namespace app {

namespace {

// The label of a field, by its placeholder: the names the help page gives.
std::string_view fieldName(std::string_view placeholder) {
  const core::FieldName* field = core::fieldNamed(placeholder);
  return field ? field->label : placeholder;
}

std::string refusal(const core::CommandFault& fault) {
  const std::string field = "“" + std::string(fieldName(fault.placeholder)) + "”";
  switch (fault.kind) {
    case core::CommandFault::Kind::lineBreak:
      return field + "含有换行符，它会让命令行另起一条命令。";
    case core::CommandFault::Kind::zeroByte:
      return field + "含有空字符（NUL），命令行会在那里中断。";
    case core::CommandFault::Kind::controlCharacter:
      return field + "含有控制字符，终端会把它当作指令。";
    case core::CommandFault::Kind::brokenCharacter:
      return field + "含有不完整的字符。";
    case core::CommandFault::Kind::notWhole:
      return field + "不能作为一个完整的参数交给 ffmpeg。";
  }
  return field;
}

// The file inputs the template uses but the user left empty, in the order
// of the window, joined with "、".
std::string missingInputs(std::string_view templateText, const core::CommandInputs& in) {
  std::string missing;
  for (const auto& [placeholder, value] : core::kFileFields) {
    if (text::findText(templateText, placeholder) <= 0 || !(in.*value).empty()) continue;
    if (!missing.empty()) missing += "、";
    missing += fieldName(placeholder);
  }
  return missing;
}

}  // namespace

core::CommandInputs inputsInTheWindow() {
  using namespace main_ids;
  return core::CommandInputs{
      .video = main_window::editText(videoPathEdit),
      .cover = main_window::editText(coverPathEdit),
      .audio1 = main_window::editText(audio1PathEdit),
      .audio2 = main_window::editText(audio2PathEdit),
      .subtitle1 = main_window::editText(subtitle1PathEdit),
      .subtitle2 = main_window::editText(subtitle2PathEdit),
      .audio1Language = main_window::comboText(audio1LangCombo),
      .audio1Title = main_window::editText(audio1TitleEdit),
      .audio2Language = main_window::comboText(audio2LangCombo),
      .audio2Title = main_window::editText(audio2TitleEdit),
      .subtitle1Language = main_window::comboText(subtitle1LangCombo),
      .subtitle1Title = main_window::editText(subtitle1TitleEdit),
      .subtitle2Language = main_window::comboText(subtitle2LangCombo),
      .subtitle2Title = main_window::editText(subtitle2TitleEdit),
      .videoDirectory = main_window::editText(videoDirEdit),
  };
}

int64_t onGenerate(const Args&) {
  using namespace main_ids;
  core::CommandInputs inputs = inputsInTheWindow();
  // A fresh read of the template; the view above plays no part.
  const int32_t job = main_window::comboIndex(jobCombo);
  const std::string key = std::to_string(job);
  std::string templateText = readConfig(core::section::commands, key);
  if (templateText.empty()) {
    main_window::setEditText(commandEdit, "");
    if (job < 0) {
      rt::services::calls::messageBox("请先在列表中选择一个项目。", ui::mb::IconWarning, kErrorCaption);
      return 0;
    }
    rt::services::calls::messageBox("配置文件中没有这个项目的命令模板：\r\n" + configPath() + "\r\n\r\n应在 [" +
                            std::string(core::section::commands) + "] 段中有 " + key + "=...",
                        ui::mb::IconError, kErrorCaption);
    return 0;
  }
  if (const std::string missing = missingInputs(templateText, inputs); !missing.empty()) {
    rt::services::calls::messageBox("这个项目需要的文件还没有选择：" + missing, ui::mb::IconWarning, kErrorCaption);
    return 0;
  }
  // A value that could change what the shell runs is refused: the command
  // box is emptied, so nothing stale can be run either.
  core::CommandFault fault{};
  std::optional<std::string> command = core::composeChecked(templateText, inputs, core::nativeShell(), fault);
  main_window::setEditText(commandEdit, command.value_or(""));
  if (!command) {
    rt::services::calls::messageBox(refusal(fault) + "\r\n命令没有生成，请改正后再试。", ui::mb::IconError, kErrorCaption);
    return 0;
  }
  globals().composed = {std::move(templateText), std::move(inputs), std::move(*command)};
  return 0;
}

}  // namespace app
