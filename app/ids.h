/*
 * Names each window and component by the id of its template. Components are grouped by the window
 * that holds them, and onMain pairs a main-window component with kMainWindow to form the Ref the
 * runtime calls take. A changed value no longer matches its template.
 */
#pragma once
// The windows and components of the program, by the ids of their templates.
#include "runtime/frame/app_interface.h"

namespace app {

using rt::Id;
using rt::Ref;

// Every Ref made by onMain names this window; main_window::place writes Left, Top, Width and
// Height through such Refs.
inline constexpr Id kMainWindow = 0x52010001;
inline constexpr Id kUpdateReminderWindow = 0x52010a35;
inline constexpr Id kUpdateDownloadWindow = 0x52010a70;
inline constexpr Id kRunProgressWindow = 0x52010b00;

// Components of the main window.
namespace main_ids {
inline constexpr Id updateReminderCheck = 0x16010a53;
inline constexpr Id helpCloseButton = 0x16010a24;
inline constexpr Id helpButton = 0x16010a1f;
// The fifteen VarLabel ids, from videoVarLabel through coverVarLabel, are listed in kHintLabels in
// app/globals.cc, which showHintLabels shows or hides all together. A new label of this kind needs
// to go there as well, with the array's size raised.
inline constexpr Id videoVarLabel = 0x1601095e;
inline constexpr Id outputVarLabel = 0x16010a10;
inline constexpr Id varHintCheck = 0x16010984;
inline constexpr Id subtitle1LangVarLabel = 0x1601096e;
inline constexpr Id audio1LangVarLabel = 0x1601096d;
inline constexpr Id subtitle2TitleVarLabel = 0x1601096c;
inline constexpr Id subtitle1TitleVarLabel = 0x1601096b;
inline constexpr Id subtitle2LangVarLabel = 0x1601096a;
inline constexpr Id audio2TitleVarLabel = 0x16010968;
inline constexpr Id audio2LangVarLabel = 0x16010967;
inline constexpr Id audio1TitleVarLabel = 0x16010966;
inline constexpr Id subtitle2VarLabel = 0x16010963;
inline constexpr Id subtitle1VarLabel = 0x16010962;
inline constexpr Id audio2VarLabel = 0x16010961;
inline constexpr Id audio1VarLabel = 0x16010960;
inline constexpr Id coverVarLabel = 0x1601095f;
inline constexpr Id autoCloseCheck = 0x1601092c;
inline constexpr Id settingsToggleButton = 0x16010921;
inline constexpr Id topMostCheck = 0x16010912;
inline constexpr Id progressInWindowCheck = 0x16010b10;
inline constexpr Id audio1LangCombo = 0x16010903;
// The hostile-values test types a track title into this edit; its text reaches ffmpeg as a title=
// metadata argument.
inline constexpr Id audio1TitleEdit = 0x16010905;
inline constexpr Id subtitle1LangCombo = 0x16010907;
inline constexpr Id subtitle1TitleEdit = 0x16010909;
inline constexpr Id audio2LangCombo = 0x1601090b;
inline constexpr Id audio2TitleEdit = 0x1601090d;
inline constexpr Id subtitle2LangCombo = 0x1601090f;
inline constexpr Id subtitle2TitleEdit = 0x16010911;
inline constexpr Id settingsGroup = 0x16010901;
inline constexpr Id subtitle1Drop = 0x160108b9;
inline constexpr Id subtitle2Drop = 0x160108ba;
inline constexpr Id subtitle2DirEdit = 0x1601008f;
inline constexpr Id subtitle1DirEdit = 0x1601008d;
inline constexpr Id fileDialog = 0x16010064;
inline constexpr Id templateView = 0x1601003e;
inline constexpr Id subtitle1PickButton = 0x16010034;
inline constexpr Id subtitle1PathEdit = 0x16010035;
inline constexpr Id subtitle2PickButton = 0x16010036;
inline constexpr Id subtitle2PathEdit = 0x16010037;
inline constexpr Id audio1Drop = 0x16010017;
inline constexpr Id audio2Drop = 0x16010018;
inline constexpr Id coverDrop = 0x16010019;
inline constexpr Id videoDrop = 0x1601001a;
// In the hostile-values test, a click here runs what commandEdit holds as a batch file; the next
// run waits for the current one to end.
inline constexpr Id runButton = 0x1601001b;
inline constexpr Id coverDirEdit = 0x16010024;
inline constexpr Id audio2DirEdit = 0x16010025;
inline constexpr Id videoDirEdit = 0x16010026;
inline constexpr Id audio1DirEdit = 0x16010027;
inline constexpr Id audio1PickButton = 0x16010029;
inline constexpr Id coverPickButton = 0x1601002a;
inline constexpr Id coverPathEdit = 0x1601002b;
inline constexpr Id audio2PathEdit = 0x1601002c;
inline constexpr Id audio2PickButton = 0x1601002d;
inline constexpr Id audio1PathEdit = 0x1601002e;
inline constexpr Id videoPickButton = 0x1601002f;
// The hostile-values test types the video's full path here; a refused value in the file name
// brings a message naming the video input field.
inline constexpr Id videoPathEdit = 0x16010030;
// In the hostile-values test, a click here fills commandEdit with the composed command, or leaves
// it empty and shows one message box when a value is refused.
inline constexpr Id generateButton = 0x16010031;
// The hostile-values test picks entry 3 here before it fills in the inputs; the arguments that
// test expects (-map, -metadata, -c copy) follow from that entry.
inline constexpr Id jobCombo = 0x16010032;
// Holds the composed command; it can be edited before a run, as the test does by adding a line.
inline constexpr Id commandEdit = 0x16010033;
inline constexpr Id tracksGroup = 0x16010900;
inline constexpr Id helpTextEdit = 0x16010a1b;
inline constexpr Id mainPage = 0x16010016;
inline constexpr Id helpPage = 0x16010a1a;
inline constexpr Id currentVersionEdit = 0x16010a52;
}  // namespace main_ids

// Components of the update reminder.
namespace reminder_ids {
// These ids belong to the update reminder window, not the main window, so they are not used with
// onMain.
inline constexpr Id downloadNowLabel = 0x16010a51;
inline constexpr Id versionLabel = 0x16010a4d;
inline constexpr Id noButton = 0x16010a37;
inline constexpr Id newVersionLabel = 0x16010a38;
inline constexpr Id yesButton = 0x16010a39;
}  // namespace reminder_ids

// Components of the update download window.
namespace download_ids {
// These ids belong to kUpdateDownloadWindow.
inline constexpr Id progressTimer = 0x16010a72;
inline constexpr Id progressBar = 0x16010a73;
inline constexpr Id sizeLabel = 0x16010a74;
inline constexpr Id percentLabel = 0x16010a75;
inline constexpr Id receivedLabel = 0x16010a76;
inline constexpr Id speedLabel = 0x16010a77;
inline constexpr Id updateButton = 0x16010a78;
}  // namespace download_ids

// The progress window of a run that shows in no console.
namespace progress_ids {
// These ids belong to kRunProgressWindow.
inline constexpr Id runTimer = 0x16010b02;
inline constexpr Id runOutputLabel = 0x16010b03;
inline constexpr Id runProgressBar = 0x16010b04;
inline constexpr Id runTimeLabel = 0x16010b05;
inline constexpr Id runStopButton = 0x16010b06;
}  // namespace progress_ids

// A component of the main window.
constexpr Ref onMain(Id component) { return {kMainWindow, component}; }

}  // namespace app
