// The update flow: the version check at start-up, the reminder, the download
// window with its progress timer, and the replacement of the program by the
// new executable that its signed manifest accepts, through update1.bat.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/app.h"
#include "app/main_window.h"
#include "app/update_script.h"
#include "app/update_manifest.h"
#include "app/update_source.h"
#include "downlib/resume_record.h"
#include "downlib/version.h"
#include "inet/page_fetch.h"
#include "platform/batch_file.h"
#include "platform/process.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/path.h"
#include "runtime/services/calls.h"
#include "text/ascii.h"

namespace app {

namespace {

const rt::Api& api() { return main_window::api(); }

// A fetched byte set as text: its bytes up to the first zero byte.
std::string fetchText(const std::string& url, platform::FetchCancel* cancel) {
  std::string bytes = inet::httpReadFile(url, cancel);
  return bytes.substr(0, bytes.find('\0'));
}

// Where the download is asked to go: beside the executable.
std::string downloadPath() {
  return rt::services::calls::runDirectory() + platform::kPathSeparator + std::string(kDownloadName);
}

// A downloaded file counts only as the signed manifest beside it on the
// server describes it: signed with the key built into the program, for this
// platform, newer than the running version, of that size and SHA-256.
bool downloadIsAccepted(const std::string& path, platform::FetchCancel* cancel) {
  auto bytes = platform::readFile(path);
  if (!bytes) return false;
  const std::optional<UpdateManifest> manifest =
      verifiedManifest(inet::httpReadFile(manifestUrl(), cancel), updateSource().publicKey);
  return manifest && manifest->platform == updateSource().platform &&
         isNewerThanRunning(manifest->version) &&
         fileMatches(*manifest, *bytes);
}

// Writes update1.bat beside the executable and runs it hidden, waiting for
// it: its first line ends this program, so the wait ends only when the
// script cannot do its work. `downloaded` is the accepted file, in the
// executable's own folder.
void replaceExecutable(const std::string& downloaded) {
  const std::string directory = rt::services::calls::runDirectory();
  const size_t cut = downloaded.rfind(platform::kPathSeparator);
  if (cut == std::string::npos || downloaded.substr(0, cut) != directory) return;
  const std::string script = directory + platform::kPathSeparator + std::string(kScriptName);
  const std::string exeName = rt::services::calls::exeFileName();
  const std::string downloadName = downloaded.substr(cut + 1);
  const char separator = platform::kPathSeparator;
  // The script is written as the interpreter reads it (on Windows in the
  // console's code page, as FF.bat is), and only when it names the files
  // exactly; otherwise the user puts the accepted file in place by hand.
  std::optional<std::string> bytes;
  if (scriptCanName(directory + separator + exeName, separator) &&
      scriptCanName(directory + separator + downloadName, separator))
    bytes = platform::consoleBatchBytes(replacementScript(directory, exeName, downloadName, separator));
  if (!bytes) {
    globals().updateState = UpdateState::Idle;
    rt::services::calls::messageBox("新版本已下载并通过校验：\r\n" + downloaded +
                                        "\r\n\r\n程序所在文件夹的路径不能安全地写进更新脚本，没有自动替换。\r\n"
                                        "请关闭本程序，再用这个文件替换 " + exeName + "。",
                                    ui::mb::IconWarning, "更新");
    return;
  }
  platform::makeExecutable(downloaded);
  if (!rt::services::calls::writeFile(script, {*bytes})) return;
  // The script runs in its own folder and is named relative to it, through
  // the command line of FF.bat: no character of the folder's path reaches
  // the command line, where cmd would expand a pair of per cent signs as a
  // variable (to nothing, under some interpreters) and parentheses and
  // blanks need quotes. Inside the script the paths are quoted for it.
  if (!platform::setCurrentDirectory(directory)) return;
  platform::startProgram(platform::batchCommandLine(std::string(".") + platform::kPathSeparator + std::string(kScriptName)),
                         true, 1, directory);
}

// Downloads the new executable to `path` with the engine.
void startDownload(const std::string& path) {
  auto& g = globals();
  // A partial file left by an earlier run would make the engine choose
  // another name: the update always downloads afresh.
  platform::deleteFile(dl::partialPath(path));
  platform::deleteFile(dl::resumeRecordPath(path));

  auto& p = *g.updateTaskParam;
  // operationFlags keeps its default: the engine adds the download bit to
  // it, and a record that has it already (4096) would name another
  // operation, under which the task never downloads.
  p.url = executableUrl();
  p.localPath = path;
  p.connectionCount = 5;
  p.connectTimeout = 5000;
  p.sendTimeout = 5000;
  p.receiveTimeout = 10000;
  p.stopWait = 1000;
  p.readBlockSize = 10240;
  p.eventCallback = onUpdateDownloadEvent;

  g.updateTotalSize = 0;
  g.updateReceivedTotal = 0;
  ++g.updateRun;
  g.updateState = UpdateState::Downloading;
  if (!g.updateDownloader->startTask(p)) g.updateState = UpdateState::Failed;
}

// Checks `path` against the signed manifest on a thread of its own, so that
// a slow or silent server never holds the window; the verdict comes back to
// the user-interface thread, which replaces the program with an accepted
// file or hands a refused one to `refused` (the file is still there).
void checkThenReplace(const std::string& path, std::function<void()> refused) {
  auto& g = globals();
  if (g.updateCheck.joinable()) g.updateCheck.join();  // an earlier check has posted its verdict
  g.updateState = UpdateState::Checking;
  g.updateCheckCancel = std::make_unique<platform::FetchCancel>();
  const uint64_t run = g.updateRun;
  g.updateCheck = std::thread([run, path, refused = std::move(refused), cancel = g.updateCheckCancel.get()] {
    const bool accepted = downloadIsAccepted(path, cancel);
    if (cancel->cancelled()) return;
    rt::services::calls::postToUiThread([run, path, accepted, refused] {
      auto& g = globals();
      if (run != g.updateRun || g.updateState != UpdateState::Checking) return;
      if (!accepted) {
        refused();
        return;
      }
      g.updateState = UpdateState::Replacing;
      replaceExecutable(path);
    });
  });
}

// A downloaded file that the manifest refuses goes, and nothing runs.
void replaceWhenAccepted(const std::string& path) {
  checkThenReplace(path, [path] {
    platform::deleteFile(path);
    globals().updateState = UpdateState::Rejected;
  });
}

// The end of a task, on the user-interface thread. `path` is the file the
// task wrote, which is not the one asked for when that name was taken.
void onDownloadEnded(uint64_t run, bool complete, const std::string& path) {
  auto& g = globals();
  if (run != g.updateRun || g.updateState != UpdateState::Downloading) return;
  if (!complete) {
    // A partial file is of no use: the next click downloads afresh. The
    // engine names the partial file at the end; its record goes with it.
    platform::deleteFile(path);
    platform::deleteFile(dl::resumeRecordPathOfPartial(path));
    g.updateState = UpdateState::Failed;
    return;
  }
  replaceWhenAccepted(path);
}

std::string decimal(int64_t n) { return std::to_string(n); }

}  // namespace

// A copy in a folder the user cannot write (an installed package) is
// replaced by its package manager, never by itself.
bool canReplaceItself() { return platform::directoryIsWritable(rt::services::calls::runDirectory()); }

bool isNewerThanRunning(std::string_view version) { return versionIsNewer(dl::kProductVersion, version); }

void runVersionCheck() {
  if (!main_window::checked(main_ids::updateReminderCheck)) return;
  auto& g = globals();
  // One check per start; a thread of an earlier one has ended by now.
  if (g.versionCheck.joinable()) return;
  const uint64_t run = g.versionCheckRun;
  g.versionCheckPending = true;
  g.versionCheckCancel = std::make_unique<platform::FetchCancel>();
  g.versionCheck = std::thread([run, cancel = g.versionCheckCancel.get()] {
    const std::string note = fetchText(versionNoteUrl(), cancel);
    // A check whose program run has ended (the window closed meanwhile)
    // opens nothing. The note is a version alone, on a line of its own;
    // the reminder shows it as it came.
    if (!cancel->cancelled()) {
      rt::services::calls::postToUiThread([run, note] {
        if (run != globals().versionCheckRun) return;
        if (!isNewerThanRunning(text::trimSpace(note))) return;
        globals().versionNote = note;
        rt::services::calls::loadWindow(kUpdateReminderWindow, kMainWindow, true);
      });
    }
    globals().versionCheckPending = false;
  });
}

bool versionCheckPending() { return globals().versionCheckPending; }

namespace {

// The room the reminder's note takes: a note that opens the reminder is a
// version (digits and full stops) with blanks or line breaks around it,
// and such characters are at most this wide in the label's font.
constexpr int kNoteByteWidth = 8, kNoteLineHeight = 16;
// The widest the reminder grows for a note on one line, and the room the
// frame and a margin take at the window's right. A note of more lines than
// kMostNoteLines (no real version is that long) shows that many, so that
// the window stays on the screen.
constexpr int kWidestReminder = 480, kReminderRightRoom = 30, kMostNoteLines = 20;

// The lines `note` takes in a label `width` pixels wide.
int noteLines(std::string_view note, int width) {
  const int perLine = std::max(1, width / kNoteByteWidth);
  int lines = 0;
  for (size_t at = 0;;) {
    const size_t end = note.find('\n', at);
    std::string_view line = note.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines += std::max<int>(1, (static_cast<int>(line.size()) + perLine - 1) / perLine);
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

// Makes the reminder show its whole note: the window widens until the note
// fits beside its caption (up to kWidestReminder), and when it still takes
// more lines than the label holds, the label grows downwards and the
// question, the buttons and the window's bottom move down with it.
void fitNote(std::string_view note) {
  using namespace reminder_ids;
  auto ref = [](Id c) { return Ref{kUpdateReminderWindow, c}; };
  auto read = [&](Id c, int property) { return api().readInt(ref(c), property); };
  const int left = read(versionLabel, rt::common::Left), width = read(versionLabel, rt::common::Width);
  const int height = read(versionLabel, rt::common::Height);
  if (noteLines(note, width) * kNoteLineHeight <= height && noteLines(note, width) == noteLines(note, 1 << 20))
    return;
  int windowWidth = read(0, rt::common::Width);
  int longest = 0;
  for (size_t at = 0; at <= note.size();) {
    size_t end = note.find('\n', at);
    if (end == std::string_view::npos) end = note.size();
    longest = std::max(longest, static_cast<int>(end - at));
    at = end + 1;
  }
  windowWidth = std::max(windowWidth, std::min(kWidestReminder, left + longest * kNoteByteWidth + kReminderRightRoom));
  const int labelWidth = std::max(width, windowWidth - left - kReminderRightRoom);
  const int lines = std::min(kMostNoteLines, noteLines(note, labelWidth));
  const int grown = std::max(0, lines * kNoteLineHeight - height);
  api().writeInt(ref(0), rt::common::Width, windowWidth);
  api().writeInt(ref(versionLabel), rt::common::Width, labelWidth);
  if (grown == 0) return;
  api().writeInt(ref(versionLabel), rt::common::Height, height + grown);
  for (Id below : {downloadNowLabel, yesButton, noButton})
    api().writeInt(ref(below), rt::common::Top, read(below, rt::common::Top) + grown);
  api().writeInt(ref(0), rt::common::Height, read(0, rt::common::Height) + grown);
}

}  // namespace

// The reminder shows the note that the check fetched, whole: the window
// never waits for the server.
int64_t onUpdateReminderCreated(const Args&) {
  const std::string& note = globals().versionNote;
  api().writeText({kUpdateReminderWindow, reminder_ids::versionLabel}, rt::label::Caption, note);
  fitNote(note);
  return 0;
}

int64_t onUpdateYes(const Args&) {
  rt::services::calls::destroyUnit(kUpdateReminderWindow);
  rt::services::calls::loadWindow(kUpdateDownloadWindow, kMainWindow, false);
  return 0;
}

int64_t onUpdateNo(const Args&) {
  rt::services::calls::destroyUnit(kUpdateReminderWindow);
  api().writeBool({kMainWindow, 0}, rt::common::Visible, true);
  return 0;
}

int onUpdateDownloadEvent(void*, int kind, const void*, int64_t value, int64_t value2, const dl::DownloadTask* task) {
  auto& g = globals();
  if (kind == dl::kEventTotalSize) g.updateTotalSize = static_cast<double>(value);
  if (kind == dl::kEventBytesReceived) g.updateReceivedTotal += value;
  if (kind == dl::kEventTaskEnded) {
    // The engine's thread hands the end to the user-interface thread, which
    // checks and replaces; value2 tells whether the whole file arrived.
    const uint64_t run = g.updateRun;
    const bool complete = value2 == 1;
    // Bytes received events also count bytes that a connection received
    // and dropped (a stream that ran into a segment another connection had
    // already answered), so their sum can pass the size: a whole file shows
    // its size, any other end at most the size.
    const auto total = static_cast<int64_t>(g.updateTotalSize.load());
    if (complete) {
      g.updateReceivedTotal = total;
    } else if (total > 0 && g.updateReceivedTotal.load() > total) {
      g.updateReceivedTotal = total;
    }
    const std::string path = dl::taskLocalPath(task);
    rt::services::calls::postToUiThread([run, complete, path] { onDownloadEnded(run, complete, path); });
  }
  return 0;
}

int64_t onUpdateButton(const Args&) {
  auto& g = globals();
  if (g.updateDownloader->hasTask() || g.updateState == UpdateState::Replacing ||
      g.updateState == UpdateState::Checking)
    return 0;
  if (!canReplaceItself()) {
    rt::services::calls::messageBox("这份 Muxbrisk 由软件包管理器安装，它所在的文件夹不可写：\r\n"
                        "请用软件包管理器安装新版本。",
                        ui::mb::IconInformation, "更新");
    return 0;
  }
  const std::string path = downloadPath();
  // A file an earlier download left is put in place when the manifest
  // accepts it; otherwise it goes and the download starts afresh.
  if (rt::services::calls::fileExists(path)) {
    ++g.updateRun;
    checkThenReplace(path, [path] {
      // When it cannot go (in use, read-only), the engine downloads under
      // another name and the end of the task names that file.
      platform::deleteFile(path);
      startDownload(path);
    });
    return 0;
  }
  startDownload(path);
  return 0;
}

int64_t onProgressTick(const Args&) {
  using namespace download_ids;
  auto& g = globals();
  auto& d = *g.updateDownloader;
  const bool running = d.hasTask();
  // Once the task has gone its counters read 0: the labels keep the bytes
  // the task reported.
  const int64_t received = running ? d.receivedBytes() : g.updateReceivedTotal.load();
  const double total = g.updateTotalSize;
  // Until the size is known the bar stays at its minimum and the
  // percentage reads 0.
  const double percent = total > 0 ? static_cast<double>(received) / total * 100 : 0;

  const Ref window{kUpdateDownloadWindow, 0};
  auto on = [&](Id c) { return Ref{window.window, c}; };
  api().writeInt(on(progressBar), rt::processbar::Position, static_cast<int32_t>(std::round(percent)));
  api().writeText(on(speedLabel), rt::label::Caption, "下载速度：" + decimal(d.takeRecentBytes()));
  api().writeText(on(receivedLabel), rt::label::Caption, "已下载：" + decimal(received));
  char size[64];
  std::snprintf(size, sizeof size, "%.13g", total);
  api().writeText(on(sizeLabel), rt::label::Caption, std::string("文件大小：") + size);
  std::string progress = "下载进度：" + decimal(static_cast<int64_t>(std::floor(percent))) + "%";
  if (g.updateState == UpdateState::Failed) progress = "下载失败";
  if (g.updateState == UpdateState::Rejected) progress = "校验失败";
  api().writeText(on(percentLabel), rt::label::Caption, progress);
  return 0;
}

}  // namespace app
