#include "app/run_leftovers.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/config.h"
#include "media/partial_output.h"
#include "platform/environment.h"
#include "platform/file_claim.h"
#include "platform/files.h"
#include "platform/path.h"

namespace app {

namespace {

// A line of the record: the id of the process that runs the run, a tab, a
// file's path.
struct Line {
  int process = 0;
  std::string path;
};

std::string folderOfRecord() {
  const std::string config = configPath();
  const size_t cut = config.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : config.substr(0, cut + 1);
}

// The file a copy of the program claims while it runs.
std::string claimPath(int process) { return folderOfRecord() + "muxbrisk-runs-" + std::to_string(process) + ".claim"; }

std::vector<Line> readRecord() {
  std::vector<Line> lines;
  const std::string text = platform::readFile(runRecordPath()).value_or("");
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab) continue;
    lines.push_back({std::atoi(line.substr(0, tab).c_str()), line.substr(tab + 1)});
  }
  return lines;
}

void writeRecord(const std::vector<Line>& lines) {
  if (lines.empty()) {
    platform::deleteFile(runRecordPath());
    return;
  }
  std::string text;
  for (const Line& l : lines) text += std::to_string(l.process) + "\t" + l.path + "\n";
  const std::string_view pieces[] = {text};
  platform::writeFile(runRecordPath(), pieces);
}

// The record with this program's lines made those of its runs now.
void rewriteOwnLines() {
  const int self = platform::processId();
  std::vector<Line> lines;
  for (Line& l : readRecord())
    if (l.process != self) lines.push_back(std::move(l));
  for (const RunFiles& r : globals().runFiles)
    for (const std::string& f : r.files) lines.push_back({self, f});
  writeRecord(lines);
}

bool madeByTheProgram(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return media::isPartialName(cut == std::string::npos ? path : path.substr(cut + 1));
}

// Removes a file of a run: a process just ended may still hold it for a
// moment (Windows), so it is tried again for at most two seconds.
void removeRunFile(const std::string& path) {
  if (!madeByTheProgram(path)) return;
  for (int i = 0; i < 20 && platform::fileExists(path); ++i) {
    if (platform::deleteFile(path)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

std::string runRecordPath() { return folderOfRecord() + "muxbrisk-runs.txt"; }

void recordRunFiles(uint64_t run, std::shared_ptr<platform::ConsoleRun> handle, std::vector<std::string> files) {
  auto& g = globals();
  if (!g.runClaim) g.runClaim = std::make_unique<platform::FileClaim>(claimPath(platform::processId()));
  std::erase_if(files, [](const std::string& f) { return f.empty(); });
  g.runFiles.push_back({run, std::move(handle), std::move(files)});
  rewriteOwnLines();
}

void forgetRunFiles(uint64_t run) {
  auto& g = globals();
  const size_t before = g.runFiles.size();
  std::erase_if(g.runFiles, [&](const RunFiles& r) { return r.run == run; });
  if (g.runFiles.size() != before) rewriteOwnLines();
}

void endRunsLeftGoing() {
  auto& g = globals();
  if (g.runFiles.empty() && !g.runClaim) return;
  for (RunFiles& r : g.runFiles)
    if (r.handle) r.handle->stop();
  // A stopped run ends within moments; its files go once it has.
  for (RunFiles& r : g.runFiles) {
    for (int i = 0; i < 30 && r.handle && r.handle->running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& f : r.files) removeRunFile(f);
  }
  g.runFiles.clear();
  rewriteOwnLines();
  if (g.runClaim) {
    g.runClaim.reset();
    platform::deleteFile(claimPath(platform::processId()));
  }
}

void removeRunLeftovers() {
  const int self = platform::processId();
  std::vector<Line> kept;
  std::vector<int> gone;
  for (Line& l : readRecord()) {
    // At the start this program has no runs: a line of its own id is one of
    // an earlier process that had the same id.
    bool ended = l.process == self || std::find(gone.begin(), gone.end(), l.process) != gone.end();
    if (!ended) {
      // A copy that no longer runs holds no claim: its claim file is
      // missing or can be deleted.
      const std::string claim = claimPath(l.process);
      ended = !platform::fileExists(claim) || platform::deleteUnclaimed(claim);
      if (ended) gone.push_back(l.process);
    }
    if (ended) {
      if (madeByTheProgram(l.path)) platform::deleteFile(l.path);
    } else {
      kept.push_back(std::move(l));
    }
  }
  writeRecord(kept);
}

}  // namespace app
