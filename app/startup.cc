// Start-up: the main window's creation handler rebuilds the window's state
// from data.ini (writing the file first when it does not exist).
#include "app/app.h"
#include "app/config.h"
#include "core/presets.h"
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

// The components bound to the keys of section "当前状态", in the order in
// which start-up reads them.
struct StateKey {
  std::string_view key;
  Id component;
};
constexpr StateKey kStartupStateOrder[] = {
    {"A+", videoPickButton},       {"B+", coverPickButton},      {"C+", audio1PickButton},
    {"D+", audio2PickButton},      {"E+", subtitle1PickButton},  {"F+", subtitle2PickButton},
    {"A", videoPathEdit},          {"B", coverPathEdit},         {"C", audio1PathEdit},
    {"D", audio2PathEdit},         {"E", subtitle1PathEdit},     {"F", subtitle2PathEdit},
    {"Y1+", audio1LangCombo},      {"Y1", audio1TitleEdit},      {"Y2+", audio2LangCombo},
    {"Y2", audio2TitleEdit},       {"Z1+", subtitle1LangCombo},  {"Z1", subtitle1TitleEdit},
    {"Z2+", subtitle2LangCombo},   {"Z2", subtitle2TitleEdit},
};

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

struct DropBinding {
  Id drop, pathEdit;
};
constexpr DropBinding kDrops[] = {
    {videoDrop, videoPathEdit},         {coverDrop, coverPathEdit},         {audio1Drop, audio1PathEdit},
    {audio2Drop, audio2PathEdit},       {subtitle1Drop, subtitle1PathEdit}, {subtitle2Drop, subtitle2PathEdit},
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
  for (const auto& k : kStartupStateOrder)
    if (readConfig(core::section::currentState, k.key) == "0") main_window::setEnabled(k.component, false);

  // The hint labels over their fields.
  for (const auto& p : kHintPlaces) main_window::place(p.label, p.left, p.top, 56, 22);

  // Languages and titles start from their presets.
  const std::pair<Id, Id> lists[] = {{audio1LangCombo, audio1TitleEdit}, {audio2LangCombo, audio2TitleEdit},
                                     {subtitle1LangCombo, subtitle1TitleEdit}, {subtitle2LangCombo, subtitle2TitleEdit}};
  const core::StreamPreset presets[] = {core::kAudio1Preset, core::kAudio2Preset, core::kSubtitle1Preset,
                                        core::kSubtitle2Preset};
  for (size_t i = 0; i < std::size(lists); ++i) {
    main_window::setComboIndex(lists[i].first, presets[i].item);
    main_window::setEditText(lists[i].second, presets[i].title);
  }

  // Each path box takes dropped files.
  for (const auto& d : kDrops) {
    rt::registerDropTarget(onMain(d.drop), rt::services::calls::windowHandle(onMain(d.pathEdit)));
    main_window::api().writeBool(onMain(d.drop), rt::drop::AcceptFiles, true);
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
