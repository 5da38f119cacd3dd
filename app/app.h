#pragma once
// The application: its globals, its handlers and the routines they share.
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/command_text.h"
#include "app/ids.h"
#include "downlib/task_param.h"
#include "platform/console_run.h"
#include "platform/file_claim.h"
#include "platform/page_fetch.h"
#include "runtime/frame/program.h"

namespace app {

// Where the update download stands, as the download window shows it.
enum class UpdateState { Idle, Downloading, Checking, Failed, Rejected, Replacing };

// What the last click on the generate button composed: a run of that same
// command knows its output file and can compose it again for another one.
struct Composition {
  std::string templateText;
  core::CommandInputs inputs;
  std::string command;  // as put into the command box
};

// A run that shows in no console, whose progress the progress window shows:
// where ffmpeg writes its progress, how long the main input lasts (0 when
// ffprobe did not say), and whether the user stopped it.
struct RunProgress {
  std::shared_ptr<platform::ConsoleRun> run;
  uint64_t number = 0;  // the run's number (Globals::consoleRunNumber)
  std::string output;   // GBK
  std::string progressFile;
  double duration = 0;
  std::chrono::steady_clock::time_point started;
  bool stopped = false;
  int ticks = 0;  // of the progress window's timer
};

// A verified run that goes and the temporary files it writes
// (run_leftovers.h).
struct RunFiles {
  uint64_t run = 0;
  std::shared_ptr<platform::ConsoleRun> handle;
  std::vector<std::string> files;
};

// Globals, owned by the application and released by its exit routine.
struct Globals {
  std::string currentScheme;
  Composition composed;
  std::unique_ptr<dl::TaskParam> updateTaskParam;
  std::unique_ptr<dl::Download> updateDownloader;
  // data.ini could not be written and the user has been told so.
  bool configWriteFailureShown = false;
  // Written by the download's event callback on the engine's thread, read
  // by the progress timer.
  std::atomic<double> updateTotalSize{0};
  std::atomic<int64_t> updateReceivedTotal{0};
  // The state is the user-interface thread's own.
  UpdateState updateState = UpdateState::Idle;
  std::atomic<uint64_t> updateRun{0};  // counts download starts, so a late end is known
  // The start-up version check fetches on a thread of its own; its answer
  // reaches the user-interface thread as posted work of the run it belongs to.
  // The program's end cancels the fetch, so that a silent server never holds
  // the exit.
  std::thread versionCheck;
  std::unique_ptr<platform::FetchCancel> versionCheckCancel;
  std::atomic<bool> versionCheckPending{false};
  uint64_t versionCheckRun = 0;
  // The check of a downloaded file against its signed manifest fetches the
  // manifest on a thread of its own too (state Checking); the verdict comes
  // back as posted work of the download run it belongs to.
  std::thread updateCheck;
  std::unique_ptr<platform::FetchCancel> updateCheckCancel;
  // The note the check fetched, which the reminder shows: the one fetch of
  // the check is the reminder's too.
  std::string versionNote;
  // The last console run the window started, and its number: the end of
  // an earlier run, posted from the run's own thread, finds a later number
  // and is let be.
  std::shared_ptr<platform::ConsoleRun> consoleRun;
  uint64_t consoleRunNumber = 0;
  // The runs of composed commands that may still go, with the output each
  // makes: while one goes, a second run of its output starts nothing, however
  // quickly the 运行 presses come. A run leaves the list once it has ended.
  std::vector<std::pair<std::string, std::shared_ptr<platform::ConsoleRun>>> outputRuns;
  // The run the progress window follows, while it goes.
  std::optional<RunProgress> runProgress;
  // The verified runs that go, with their temporary files, and this copy's
  // claim that it runs while it has any (run_leftovers.h).
  std::vector<RunFiles> runFiles;
  std::unique_ptr<platform::FileClaim> runClaim;
};
Globals& globals();
void initGlobals();
void releaseGlobals(int32_t position);

// The caption of the error messages of the command buttons.
inline constexpr std::string_view kErrorCaption = "----> 出错啦 <----";

// What messageBox returns for the button the user pressed.
namespace answer {
inline constexpr int32_t Ok = 0, Cancel = 1, Yes = 5, No = 6;
}

// Declared system functions, by their number in the program description.
namespace declared {
inline constexpr int32_t SetWindowPos = 0, SetForegroundWindow = 1;
}

// What the input boxes and lists hold now, as 生成 composes from them.
core::CommandInputs inputsInTheWindow();

// Keeps a window above the others (and brings it to the front), or makes it
// an ordinary window again, without moving or resizing it.
void setTopMost(int32_t windowHandle, bool on);

// The fifteen placeholder hint labels, in the order they are shown and hidden.
extern const std::array<Id, 15> kHintLabels;
void showHintLabels(bool on);

// The text start-up now and then shows in the command box.
extern const std::string_view kCredits;

// The start-up version check; runs when the update reminder is checked. It
// fetches the server's version in the background, so the window never waits
// for the server, and opens the reminder when a newer version answers.
void runVersionCheck();
// Whether the version check still waits for the server's answer (the
// answer may then still be on its way to the user-interface thread).
bool versionCheckPending();
// Whether a version (app/update_manifest.h: parseVersion) comes after the
// running one, the build's (dl::kProductVersion); false for a text that is
// no version. The window's box shows the running version; it is never read.
bool isNewerThanRunning(std::string_view version);
// Whether this copy of the program may download a new executable and put it
// in place of itself. A copy that the system's package manager installed is
// updated by the package manager instead.
bool canReplaceItself();
// The update download's event callback, on the engine's threads.
int onUpdateDownloadEvent(void* callerData, int kind, const void* connection, int64_t value, int64_t value2,
                          const dl::DownloadTask* task);

// Handlers, bound to events by name in the window layouts. app/handlers.txt
// lists their names in table order; program.cc's table is checked against
// that list as it compiles.
using Args = rt::HandlerArgs;
int64_t onMainWindowCreated(const Args&);
int64_t onJobSelected(const Args&);
int64_t onPickVideo(const Args&);
int64_t onPickCover(const Args&);
int64_t onPickAudio1(const Args&);
int64_t onPickAudio2(const Args&);
int64_t onPickSubtitle1(const Args&);
int64_t onPickSubtitle2(const Args&);
int64_t onDropVideo(const Args&);
int64_t onDropCover(const Args&);
int64_t onDropAudio1(const Args&);
int64_t onDropAudio2(const Args&);
int64_t onDropSubtitle1(const Args&);
int64_t onDropSubtitle2(const Args&);
int64_t onAudio1LangSelected(const Args&);
int64_t onAudio2LangSelected(const Args&);
int64_t onSubtitle1LangSelected(const Args&);
int64_t onSubtitle2LangSelected(const Args&);
int64_t onGenerate(const Args&);
int64_t onRun(const Args&);
int64_t onAutoCloseClicked(const Args&);
int64_t onVarHintClicked(const Args&);
int64_t onTopMostClicked(const Args&);
int64_t onSettingsToggle(const Args&);
int64_t onHelpToggle(const Args&);
int64_t onHelpClose(const Args&);
int64_t onUpdateReminderClicked(const Args&);
int64_t onUpdateReminderCreated(const Args&);
int64_t onUpdateYes(const Args&);
int64_t onUpdateNo(const Args&);
int64_t onUpdateButton(const Args&);
int64_t onProgressTick(const Args&);
// The progress window of a run that shows in no console
// (Globals::runProgress): opened when the run starts, closed when it ends.
void showRunProgress();
void closeRunProgress();
int64_t onRunProgressTick(const Args&);
int64_t onRunStop(const Args&);
int64_t onRunProgressClose(const Args&);
int64_t onMainWindowClose(const Args&);
int64_t onProgressInWindowClicked(const Args&);

}  // namespace app
