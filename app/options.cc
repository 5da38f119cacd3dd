// The five options of the settings group, and the page switches.
#include "app/app.h"
#include "app/config.h"
#include "app/main_window.h"
#include "runtime/services/calls.h"

namespace app {

using namespace main_ids;

namespace {
// Every option is written to the configuration section as soon as its box is clicked, encoded as
// "1" when checked and "0" when not.
void storeOption(std::string_view key, bool on) { writeConfig(core::section::configuration, key, on ? "1" : "0"); }
}  // namespace

// The box's state is read after the click has changed it. That state is applied to the main
// window's handle first and only then stored.
int64_t onTopMostClicked(const Args&) {
  bool on = main_window::checked(topMostCheck);
  setTopMost(rt::services::calls::windowHandle({kMainWindow, 0}), on);
  storeOption(core::option::topMost, on);
  return 0;
}

int64_t onAutoCloseClicked(const Args&) {
  storeOption(core::option::autoClose, main_window::checked(autoCloseCheck));
  return 0;
}

// Shows or hides the hint labels to match the box, then stores the same value.
int64_t onVarHintClicked(const Args&) {
  bool on = main_window::checked(varHintCheck);
  showHintLabels(on);
  storeOption(core::option::hints, on);
  return 0;
}

int64_t onProgressInWindowClicked(const Args&) {
  storeOption(core::option::progressInWindow, main_window::checked(progressInWindowCheck));
  return 0;
}

int64_t onUpdateReminderClicked(const Args&) {
  storeOption(core::option::updateReminder, main_window::checked(updateReminderCheck));
  return 0;
}

// The groups follow the toggle button's own Checked property rather than being flipped, so the
// settings group and the tracks group are always shown opposite each other.
int64_t onSettingsToggle(const Args&) {
  bool pressed = main_window::api().readBool(onMain(settingsToggleButton), rt::picbtn::Checked);
  main_window::setVisible(settingsGroup, pressed);
  main_window::setVisible(tracksGroup, !pressed);
  return 0;
}

// Swaps the two pages based on the main page's current visibility: a visible main page is hidden
// and the help page shown, and the reverse.
int64_t onHelpToggle(const Args&) {
  bool working = main_window::visible(mainPage);
  main_window::setVisible(mainPage, !working);
  main_window::setVisible(helpPage, working);
  return 0;
}

// Sets both pages explicitly, whatever they showed before, so closing always lands on the main
// page.
int64_t onHelpClose(const Args&) {
  main_window::setVisible(mainPage, true);
  main_window::setVisible(helpPage, false);
  return 0;
}

}  // namespace app
