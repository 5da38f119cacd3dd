#pragma once
// The inputs a job takes, one row each. Every list of the inputs in both
// programs is read from this table or checked against it when the program is
// compiled: the fields a template names and the order they are replaced in,
// the console program's options and its usage text, the window's boxes,
// data.ini's keys of their states, the check's rule of what each file must
// hold and what its texts ask for instead. A new kind of input is a row here,
// its place in the window's layout and its handlers (HACKING.md).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/command_text.h"
#include "core/presets.h"

namespace core {

// A text that goes with an input's streams: their language or their title.
struct InputText {
  std::string_view placeholder;         // "{al1}"; empty for an input without it
  std::string_view option;              // the console program's option, without "--"
  std::string_view label;               // what the window and its help page call it
  std::string CommandInputs::*member = nullptr;
};

struct InputKind {
  std::string_view placeholder;         // "{a1}"
  std::string_view option;              // the console program's option, without "--": "audio1"
  char letter;                          // the letter of its group in a job's scheme: 'C'
  std::string_view label;               // what the window and its help page call it: "音轨1"
  std::string CommandInputs::*member;   // its path among a command's inputs
  // The streams its file must hold, as ffprobe names their type ("audio");
  // empty for an input whose file gives no stream of the output.
  std::string_view streamType;
  InputText language, title;
  // data.ini's key of the state of its language list and title box in
  // section "当前状态" ("Y1": "Y1+" is the list); empty without them. The
  // path box's key is the letter, its pick button's the letter and "+".
  std::string_view textsKey;
  StreamPreset preset;                  // the language and title its streams start with, with texts
  std::string_view filter;              // the open-file dialog's filter
  // What to give it, as a finding says: "an audio file (.ac3, .flac, ...)".
  std::string_view english, chinese;
};

inline constexpr std::string_view kVideoFilter =
    "视频文件（*.mkv,*.mp4,*.mov,*.avi,*.webm,*.ts,*.flv）| *.mkv;*.mp4;*.mov;*.avi;*.webm;*.ts;*.flv| 所有文件（*.*）|*.*";
inline constexpr std::string_view kPictureFilter =
    "图形文件（*.jpg,*.jpeg,*.png）| *.jpg;*.jpeg;*.png| 所有文件（*.*）|*.*";
inline constexpr std::string_view kAudioFilter =
    "音频文件（*.dts,*.flac,*.wav,*.aac,*.ac3,*.mp3,*.m4a,*.opus,*.mka）| "
    "*.dts;*.flac;*.wav;*.aac;*.ac3;*.mp3;*.m4a;*.opus;*.mka| 所有文件（*.*）|*.*";
inline constexpr std::string_view kSubtitleFilter = "字幕文件（*.srt,*.ass）| *.srt;*.ass| 所有文件（*.*）|*.*";

// In the order of the window (and of the template's replacements).
inline constexpr InputKind kInputKinds[] = {
    {"{v}", "video", 'A', "视频输入", &CommandInputs::video, "video", {}, {}, "", {}, kVideoFilter, "a video file",
     "视频文件"},
    {"{c}", "cover", 'B', "封面图片", &CommandInputs::cover, "video", {}, {}, "", {}, kPictureFilter,
     "a picture (.jpg, .png)", "图片（.jpg、.png）"},
    {"{a1}", "audio1", 'C', "音轨1", &CommandInputs::audio1, "audio",
     {"{al1}", "audio1-lang", "音轨1语言", &CommandInputs::audio1Language},
     {"{at1}", "audio1-title", "音轨1标题", &CommandInputs::audio1Title}, "Y1", kAudio1Preset, kAudioFilter,
     "an audio file (.ac3, .flac, ...)", "音频文件（.ac3、.flac 等）"},
    {"{a2}", "audio2", 'D', "音轨2", &CommandInputs::audio2, "audio",
     {"{al2}", "audio2-lang", "音轨2语言", &CommandInputs::audio2Language},
     {"{at2}", "audio2-title", "音轨2标题", &CommandInputs::audio2Title}, "Y2", kAudio2Preset, kAudioFilter,
     "an audio file (.ac3, .flac, ...)", "音频文件（.ac3、.flac 等）"},
    {"{s1}", "subtitle1", 'E', "字幕1", &CommandInputs::subtitle1, "subtitle",
     {"{sl1}", "subtitle1-lang", "字幕1语言", &CommandInputs::subtitle1Language},
     {"{st1}", "subtitle1-title", "字幕1标题", &CommandInputs::subtitle1Title}, "Z1", kSubtitle1Preset, kSubtitleFilter,
     "a subtitle file (.srt, .ass)", "字幕文件（.srt、.ass）"},
    {"{s2}", "subtitle2", 'F', "字幕2", &CommandInputs::subtitle2, "subtitle",
     {"{sl2}", "subtitle2-lang", "字幕2语言", &CommandInputs::subtitle2Language},
     {"{st2}", "subtitle2-title", "字幕2标题", &CommandInputs::subtitle2Title}, "Z2", kSubtitle2Preset, kSubtitleFilter,
     "a subtitle file (.srt, .ass)", "字幕文件（.srt、.ass）"},
};
inline constexpr size_t kInputCount = std::size(kInputKinds);

// The output: a field of the templates with no input of its own.
inline constexpr std::string_view kOutputPlaceholder = "{o}";
inline constexpr std::string_view kOutputOption = "output";
inline constexpr std::string_view kOutputLabel = "视频输出";

// The input of a placeholder, an option or a scheme letter, or nullptr.
constexpr const InputKind* inputNamed(std::string_view placeholder) {
  for (const InputKind& k : kInputKinds)
    if (k.placeholder == placeholder) return &k;
  return nullptr;
}
constexpr const InputKind* inputOfOption(std::string_view option) {
  for (const InputKind& k : kInputKinds)
    if (k.option == option) return &k;
  return nullptr;
}
constexpr const InputKind* inputOfLetter(char letter) {
  for (const InputKind& k : kInputKinds)
    if (k.letter == letter) return &k;
  return nullptr;
}

// One field of the templates: an input, one of its texts, or the output.
struct Field {
  std::string_view placeholder;
  std::string_view option;  // the console program's option, without "--"
  std::string_view label;   // what the window and its help page call it
  std::string CommandInputs::*member;  // nullptr for the output
  char letter;              // the scheme letter of its group; 0 for the output
};

// The fields in the order a template's placeholders are replaced: the
// inputs' files, then each input's language and title, then the output.
inline constexpr size_t kFieldCount = [] {
  size_t n = kInputCount + 1;
  for (const InputKind& k : kInputKinds) n += (k.language.placeholder.empty() ? 0 : 1) + (k.title.placeholder.empty() ? 0 : 1);
  return n;
}();
inline constexpr std::array<Field, kFieldCount> kFields = [] {
  std::array<Field, kFieldCount> fields{};
  size_t n = 0;
  for (const InputKind& k : kInputKinds) fields[n++] = {k.placeholder, k.option, k.label, k.member, k.letter};
  for (const InputKind& k : kInputKinds)
    for (const InputText* t : {&k.language, &k.title})
      if (!t->placeholder.empty()) fields[n++] = {t->placeholder, t->option, t->label, t->member, k.letter};
  fields[n] = {kOutputPlaceholder, kOutputOption, kOutputLabel, nullptr, 0};
  return fields;
}();

// The field of a placeholder or of a console option ("audio1-lang"), or nullptr.
constexpr const Field* fieldNamed(std::string_view placeholder) {
  for (const Field& f : kFields)
    if (f.placeholder == placeholder) return &f;
  return nullptr;
}
constexpr const Field* fieldOfOption(std::string_view option) {
  for (const Field& f : kFields)
    if (f.option == option) return &f;
  return nullptr;
}

// No two rows share a placeholder, an option or a letter: each names one field.
constexpr bool fieldsAreApart() {
  for (size_t i = 0; i < kFields.size(); ++i)
    for (size_t j = i + 1; j < kFields.size(); ++j)
      if (kFields[i].placeholder == kFields[j].placeholder || kFields[i].option == kFields[j].option) return false;
  for (size_t i = 0; i < kInputCount; ++i)
    for (size_t j = i + 1; j < kInputCount; ++j)
      if (kInputKinds[i].letter == kInputKinds[j].letter) return false;
  return true;
}
static_assert(fieldsAreApart(), "two fields of the input catalogue share a placeholder, an option or a letter");

}  // namespace core
