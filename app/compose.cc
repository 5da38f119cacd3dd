// Command composition: the selected job's template from data.ini filled with
// the input fields, checked so that no value can become a command.
#include "app/app.h"
#include "core/command_text.h"
#include "core/input_catalogue.h"
#include "app/config.h"
#include "app/input_widgets.h"
#include "app/main_window.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"
#include "text/gbk_text.h"

namespace app {

namespace {

// The label of a field, by its placeholder: the names the help page gives.
std::string_view fieldName(std::string_view placeholder) {
  const core::Field* field = core::fieldNamed(placeholder);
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
  for (const core::InputKind& k : core::kInputKinds) {
    if (text::findText(templateText, k.placeholder) <= 0 || !(in.*k.member).empty()) continue;
    if (!missing.empty()) missing += "、";
    missing += k.label;
  }
  return missing;
}

}  // namespace

core::CommandInputs inputsInTheWindow() {
  core::CommandInputs in;
  for (size_t i = 0; i < core::kInputCount; ++i) {
    const core::InputKind& k = core::kInputKinds[i];
    const InputWidgets& w = kInputWidgets[i];
    in.*k.member = main_window::editText(w.pathEdit);
    if (w.languageList) in.*k.language.member = main_window::comboText(w.languageList);
    if (w.titleEdit) in.*k.title.member = main_window::editText(w.titleEdit);
  }
  in.videoDirectory = main_window::editText(main_ids::videoDirEdit);
  return in;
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
