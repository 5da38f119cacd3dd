// Job selection: the job's scheme enables the input groups it needs, and the
// result is remembered for the next start.
#include "app/app.h"
#include "app/config.h"
#include "app/input_widgets.h"
#include "app/main_window.h"
#include "runtime/services/calls.h"

namespace app {

using namespace main_ids;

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
  const std::vector<StateKey> bindings = stateKeys();
  for (const auto& b : bindings) main_window::setEnabled(b.component, present(b.letter));
  for (const auto& b : bindings) writeConfig(core::section::currentState, b.key, present(b.letter) ? "1" : "0");

  // A new job starts without a composed command.
  main_window::setEditText(commandEdit, "");
  return 0;
}

}  // namespace app
