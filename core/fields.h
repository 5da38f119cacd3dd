#pragma once
// The input fields of a job by their placeholder in a command template: the
// console program's option for each and the window's label, one list for
// both programs.
#include <string>
#include <string_view>

#include "core/command_text.h"

namespace core {

struct FieldName {
  std::string_view placeholder;  // "{v}"
  std::string_view option;       // the console program's option, without "--"
  std::string_view label;        // what the window and its help page call it
};

inline constexpr FieldName kFieldNames[] = {
    {"{v}", "video", "视频输入"},          {"{c}", "cover", "封面图片"},
    {"{a1}", "audio1", "音轨1"},           {"{a2}", "audio2", "音轨2"},
    {"{s1}", "subtitle1", "字幕1"},        {"{s2}", "subtitle2", "字幕2"},
    {"{al1}", "audio1-lang", "音轨1语言"}, {"{at1}", "audio1-title", "音轨1标题"},
    {"{al2}", "audio2-lang", "音轨2语言"}, {"{at2}", "audio2-title", "音轨2标题"},
    {"{sl1}", "subtitle1-lang", "字幕1语言"}, {"{st1}", "subtitle1-title", "字幕1标题"},
    {"{sl2}", "subtitle2-lang", "字幕2语言"}, {"{st2}", "subtitle2-title", "字幕2标题"},
    {"{o}", "output", "视频输出"},
};

// The field of a placeholder, or nullptr.
constexpr const FieldName* fieldNamed(std::string_view placeholder) {
  for (const FieldName& f : kFieldNames)
    if (f.placeholder == placeholder) return &f;
  return nullptr;
}

// The field of a console option ("audio1"), or nullptr.
constexpr const FieldName* fieldOfOption(std::string_view option) {
  for (const FieldName& f : kFieldNames)
    if (f.option == option) return &f;
  return nullptr;
}

// The file fields, in the order of the window, each with its value.
struct FileField {
  std::string_view placeholder;
  std::string CommandInputs::*value;
};
inline constexpr FileField kFileFields[] = {
    {"{v}", &CommandInputs::video},   {"{c}", &CommandInputs::cover},         {"{a1}", &CommandInputs::audio1},
    {"{a2}", &CommandInputs::audio2}, {"{s1}", &CommandInputs::subtitle1}, {"{s2}", &CommandInputs::subtitle2},
};

}  // namespace core
