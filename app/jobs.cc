// Job selection: the job's scheme enables the input groups it needs, and the
// result is remembered for the next start.
#include "app/app.h"
#include "app/config.h"
#include "app/main_window.h"
#include "runtime/services/calls.h"

namespace app {

namespace {

using namespace main_ids;

// Each key of section "当前状态" with its component and the scheme letter it
// follows, in the order the selection sets and stores them.
struct Binding {
  std::string_view key;
  Id component;
  char letter;
};
constexpr Binding kBindings[] = {
    {"A+", videoPickButton, 'A'},      {"A", videoPathEdit, 'A'},
    {"B+", coverPickButton, 'B'},      {"B", coverPathEdit, 'B'},
    {"C+", audio1PickButton, 'C'},     {"C", audio1PathEdit, 'C'},
    {"D+", audio2PickButton, 'D'},     {"D", audio2PathEdit, 'D'},
    {"E+", subtitle1PickButton, 'E'},  {"E", subtitle1PathEdit, 'E'},
    {"F+", subtitle2PickButton, 'F'},  {"F", subtitle2PathEdit, 'F'},
    {"Y1+", audio1LangCombo, 'C'},     {"Y1", audio1TitleEdit, 'C'},
    {"Y2+", audio2LangCombo, 'D'},     {"Y2", audio2TitleEdit, 'D'},
    {"Z1+", subtitle1LangCombo, 'E'},  {"Z1", subtitle1TitleEdit, 'E'},
    {"Z2+", subtitle2LangCombo, 'F'},  {"Z2", subtitle2TitleEdit, 'F'},
};

}  // namespace

int64_t onJobSelected(const Args&) {
  auto& g = globals();
  // The job and its twenty states reach data.ini in one write.
  ConfigWrites writes;
  // The scheme of the selected job (key "-1" when nothing is selected).
  int32_t job = main_window::comboIndex(jobCombo);
  std::string key = std::to_string(job);
  g.currentScheme = readConfig(core::section::schemes, key);

  // The job's note and template, and the job itself for the next start.
  if (job >= 0) {
    std::string note = readConfig(core::section::commandNotes, key);
    std::string command = readConfig(core::section::commands, key);
    main_window::setEditText(templateView, note + "\r\n\r\n" + command);
    writeConfig(core::section::currentSelection, "now", key);
  }

  // Which letters the scheme holds; the search steps over two-byte
  // characters, so none of them yields a letter.
  auto present = [&](char letter) {
    return rt::services::calls::findText(g.currentScheme, std::string(1, letter)) > 0;
  };

  // Every component is set, then every flag is stored, both in the
  // order of the table.
  for (const auto& b : kBindings) main_window::setEnabled(b.component, present(b.letter));
  for (const auto& b : kBindings) writeConfig(core::section::currentState, b.key, present(b.letter) ? "1" : "0");

  // A new job starts without a composed command.
  main_window::setEditText(commandEdit, "");
  return 0;
}

}  // namespace app
