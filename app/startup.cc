// Start-up: the main window's creation handler rebuilds the window's state
// from data.ini (writing the file first when it does not exist).
#include "app/app.h"
#include "app/config.h"
#include "app/input_widgets.h"
#include "app/run_leftovers.h"
#include "downlib/version.h"
#include "app/main_window.h"
#include "runtime/drop/drop_target.h"
#include "runtime/services/calls.h"

namespace app {

using namespace main_ids;

// Shown now and then in the command box. Every line is a batch comment, so
// running it does nothing.
const std::string_view kCredits =
    ":: Muxbrisk v1.0\r\n"
    ":: 为视频添加封面、字幕和音轨的 ffmpeg 命令生成工具\r\n"
    ":: 由 Muxbrisk 开发组编写，模板可在 data.ini 中自由修改\r\n"
    ":: 选择项目，填好素材后点“生成”，再点“运行”";

namespace {


struct Placement {
  Id label;
  int left, top;
};
// Every hint lies at the right end of the field it names, and no two
// overlap: a hint stacked above another would hide part of it ("{v}" sits
// just left of "{o}" on the video box).
constexpr Placement kHintPlaces[] = {
    {videoVarLabel, 269, 22},          {outputVarLabel, 325, 22},         {coverVarLabel, 720, 22},
    {audio1VarLabel, 325, 62},         {audio2VarLabel, 720, 62},         {subtitle1VarLabel, 325, 102},
    {subtitle2VarLabel, 720, 102},     {audio1LangVarLabel, 140, 23},     {audio2LangVarLabel, 140, 60},
    {audio1TitleVarLabel, 335, 23},    {audio2TitleVarLabel, 335, 60},    {subtitle1LangVarLabel, 485, 23},
    {subtitle2LangVarLabel, 485, 60},  {subtitle1TitleVarLabel, 680, 23}, {subtitle2TitleVarLabel, 680, 60},
};


void fillJobList() {
  Ref list = onMain(jobCombo);
  rt::services::calls::comboClear(list);
  for (const auto& job : rt::services::calls::splitText(readConfig(core::section::jobs, "name"), "|"))
    rt::services::calls::comboAddItem(list, job);
}

}  // namespace

int64_t onMainWindowCreated(const Args&) {
  // Now and then, the credits.
  rt::services::calls::setRandomSeed();
  int32_t draw = rt::services::calls::randomNumber(1, 9);
  if (draw == 1 || draw == 2) main_window::setEditText(commandEdit, kCredits);

  // The default file, only when there is none; without a file to be had
  // the program runs on the defaults in memory. A file without a job list
  // leaves the program unusable: the user may have the defaults back.
  openConfig();
  if (!configInMemory() && readConfig(core::section::jobs, "name").empty()) offerDefaultConfig();
  // What a run of a copy of the program that crashed or was killed left.
  removeRunLeftovers();

  // The job list and the remembered job, without a selection event.
  fillJobList();
  main_window::setComboIndex(jobCombo, rt::services::calls::toInteger(readConfig(core::section::currentSelection, "now")));

  // The five options.
  if (optionSet(core::option::topMost)) {
    main_window::setChecked(topMostCheck, true);
    setTopMost(rt::services::calls::windowHandle({kMainWindow, 0}), true);
  }
  if (optionSet(core::option::updateReminder)) main_window::setChecked(updateReminderCheck, true);
  if (optionSet(core::option::autoClose)) main_window::setChecked(autoCloseCheck, true);
  if (optionSet(core::option::progressInWindow)) main_window::setChecked(progressInWindowCheck, true);
  if (optionSet(core::option::hints)) {
    showHintLabels(true);
    main_window::setChecked(varHintCheck, true);
  }

  // Components whose stored state is exactly "0" start disabled.
  for (const auto& k : stateKeys())
    if (readConfig(core::section::currentState, k.key) == "0") main_window::setEnabled(k.component, false);

  // The hint labels over their fields.
  for (const auto& p : kHintPlaces) main_window::place(p.label, p.left, p.top, 56, 22);

  // Languages and titles start from their presets.
  for (size_t i = 0; i < core::kInputCount; ++i) {
    const InputWidgets& w = kInputWidgets[i];
    if (!w.languageList) continue;
    main_window::setComboIndex(w.languageList, core::kInputKinds[i].preset.item);
    main_window::setEditText(w.titleEdit, core::kInputKinds[i].preset.title);
  }

  // Each path box takes dropped files.
  for (const InputWidgets& w : kInputWidgets) {
    rt::registerDropTarget(onMain(w.drop), rt::services::calls::windowHandle(onMain(w.pathEdit)));
    main_window::api().writeBool(onMain(w.drop), rt::drop::AcceptFiles, true);
  }

  // The pages.
  main_window::place(tracksGroup, 8, 128, 782, 96);
  main_window::setVisible(tracksGroup, true);
  main_window::place(settingsGroup, 8, 128, 782, 96);
  main_window::setVisible(settingsGroup, false);
  main_window::place(mainPage, 2, -3, 798, 570);
  main_window::place(helpPage, 2, -3, 798, 570);
  main_window::place(helpTextEdit, 0, 5, 801, 565);
  main_window::api().writeInt(onMain(helpCloseButton), rt::common::Left, 650);
  main_window::api().writeInt(onMain(helpCloseButton), rt::common::Top, 500);

  // The running version, the build's; the box only shows it.
  main_window::setEditText(currentVersionEdit, dl::kProductVersion);
  // The version check.
  if (main_window::checked(updateReminderCheck)) runVersionCheck();
  return 0;
}

}  // namespace app
