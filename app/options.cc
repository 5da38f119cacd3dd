// The four options of the settings group, and the page switches.
#include "app/app.h"
#include "app/config.h"
#include "app/ui.h"
#include "runtime/services/calls.h"

namespace app {

using namespace main_ids;

namespace {
void storeOption(std::string_view key, bool on) { writeConfig(core::section::configuration, key, on ? "1" : "0"); }
}  // namespace

int64_t onTopMostClicked(const Args&) {
  bool on = ui::checked(topMostCheck);
  setTopMost(rt::services::calls::windowHandle({kMainWindow, 0}), on);
  storeOption(core::option::topMost, on);
  return 0;
}

int64_t onAutoCloseClicked(const Args&) {
  storeOption(core::option::autoClose, ui::checked(autoCloseCheck));
  return 0;
}

int64_t onVarHintClicked(const Args&) {
  bool on = ui::checked(varHintCheck);
  showHintLabels(on);
  storeOption(core::option::hints, on);
  return 0;
}

int64_t onUpdateReminderClicked(const Args&) {
  storeOption(core::option::updateReminder, ui::checked(updateReminderCheck));
  return 0;
}

int64_t onSettingsToggle(const Args&) {
  bool pressed = ui::api().readBool(onMain(settingsToggleButton), rt::picbtn::Checked);
  ui::setVisible(settingsGroup, pressed);
  ui::setVisible(tracksGroup, !pressed);
  return 0;
}

int64_t onHelpToggle(const Args&) {
  bool working = ui::visible(mainPage);
  ui::setVisible(mainPage, !working);
  ui::setVisible(helpPage, working);
  return 0;
}

int64_t onHelpClose(const Args&) {
  ui::setVisible(mainPage, true);
  ui::setVisible(helpPage, false);
  return 0;
}

}  // namespace app
