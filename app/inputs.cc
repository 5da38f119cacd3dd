// The input groups: picking a file with the open-file dialog, dropping files
// on a path box, and the language lists that preset the titles.
#include <span>

#include "app/app.h"
#include "app/config.h"
#include "app/input_widgets.h"
#include "app/main_window.h"
#include "platform/path.h"
#include "runtime/services/calls.h"

namespace app {

namespace {

using namespace main_ids;

constexpr int32_t kDesktopFolder = 3;
const std::string kSeparator(1, platform::kPathSeparator);


// Each input's handlers, by its row in core/input_catalogue.h (and
// kInputWidgets). Handlers return 0: nothing looks at their results.
int64_t pick(size_t input) {
  const InputWidgets& w = kInputWidgets[input];
  const auto& api = main_window::api();
  Ref dialog = onMain(fileDialog);
  // A fresh dialog with the group's filter, in the folder of the last pick,
  // kept in data.ini across runs of the program (on the desktop before the
  // first).
  const std::string lastFolder = readConfig(core::section::configuration, core::option::lastFolder);
  api.writeText(dialog, rt::dialog::FileName, "");
  api.writeText(dialog, rt::dialog::Filter, core::kInputKinds[input].filter);
  api.writeText(dialog, rt::dialog::InitialDir,
                lastFolder.empty() ? rt::services::calls::specialFolder(kDesktopFolder) : lastFolder);
  // The process's current folder stays where it is: a pick that moved it to
  // the media's folder would let a program planted beside a video be found
  // before the real one.
  api.writeBool(dialog, rt::dialog::NoChangeDir, true);
  // A cancelled dialog changes nothing: the path box and its directory keep
  // what they held.
  if (!rt::services::calls::openDialog(dialog)) return 0;
  // The chosen file's directory, with a trailing separator: the full path
  // split at every separator and joined again without its last piece.
  std::string chosen = api.readText(dialog, rt::dialog::FileName);
  auto pieces = rt::services::calls::splitText(chosen, kSeparator);
  std::string directory;
  if (pieces.size() == 1) {
    directory = pieces.front() + kSeparator;
  } else {
    for (size_t i = 0; i + 1 < pieces.size(); ++i) directory += pieces[i] + kSeparator;
  }
  main_window::setEditText(w.dirEdit, directory);
  main_window::setEditText(w.pathEdit, chosen);
  // A folder whose name holds a line break cannot be a value of data.ini.
  if (pieces.size() > 1 && directory != lastFolder && directory.find_first_of("\r\n") == std::string::npos)
    writeConfig(core::section::configuration, core::option::lastFolder, directory);
  return 0;
}

int64_t drop(const Args& args, size_t input) {
  const Id pathEdit = kInputWidgets[input].pathEdit, dirEdit = kInputWidgets[input].dirEdit;
  std::string text = args.text(0);
  main_window::setEditText(pathEdit, text);
  // The directory: everything up to the last separator, or the whole text
  // when it ends with one. The search steps over two-byte characters, so the
  // 0x5C that ends 淺, 禱 or 籠 is no separator, and a text whose last
  // character is a separator is kept whole.
  int32_t last = rt::services::calls::findTextReverse(text, kSeparator);
  std::string directory = last > 0 ? rt::services::calls::textLeft(text, last) : std::string();
  main_window::setEditText(dirEdit, directory);
  return 0;
}

int64_t presetTitle(Id langCombo, Id titleEdit, std::span<const std::string_view> titles) {
  int32_t index = main_window::comboIndex(langCombo);
  if (index >= 0 && static_cast<size_t>(index) < titles.size()) main_window::setEditText(titleEdit, titles[index]);
  return 0;
}

constexpr std::string_view kAudioTitles[] = {"英语（English）", "国语（Mandarin）", "粤语（Cantonese）"};
constexpr std::string_view kSubtitleTitles[] = {"英文", "简体中字", "繁体中字", "中英双字"};

}  // namespace

int64_t onPickVideo(const Args&) { return pick(0); }
int64_t onPickCover(const Args&) { return pick(1); }
int64_t onPickAudio1(const Args&) { return pick(2); }
int64_t onPickAudio2(const Args&) { return pick(3); }
int64_t onPickSubtitle1(const Args&) { return pick(4); }
int64_t onPickSubtitle2(const Args&) { return pick(5); }

int64_t onDropVideo(const Args& a) { return drop(a, 0); }
int64_t onDropCover(const Args& a) { return drop(a, 1); }
int64_t onDropAudio1(const Args& a) { return drop(a, 2); }
int64_t onDropAudio2(const Args& a) { return drop(a, 3); }
int64_t onDropSubtitle1(const Args& a) { return drop(a, 4); }
int64_t onDropSubtitle2(const Args& a) { return drop(a, 5); }

int64_t onAudio1LangSelected(const Args&) { return presetTitle(audio1LangCombo, audio1TitleEdit, kAudioTitles); }
int64_t onAudio2LangSelected(const Args&) { return presetTitle(audio2LangCombo, audio2TitleEdit, kAudioTitles); }
int64_t onSubtitle1LangSelected(const Args&) {
  return presetTitle(subtitle1LangCombo, subtitle1TitleEdit, kSubtitleTitles);
}
int64_t onSubtitle2LangSelected(const Args&) {
  return presetTitle(subtitle2LangCombo, subtitle2TitleEdit, kSubtitleTitles);
}

}  // namespace app
