#pragma once
// Runs Muxbrisk on the headless backend the way a user works: the program
// starts from a directory of the test's own, a script of user actions runs
// while the loop is idle, then the user closes the window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/ids.h"
#include "app/run_check.h"
#include "media/check.h"
#include "app/main_window.h"
#include "tests/support/headless_driver.h"
#include "platform/path.h"

namespace app::testing {

using namespace main_ids;
using ui::headless::HeadlessDriver;

// A path written with "/" in the platform's own form.
inline std::string P(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '/') c = platform::kPathSeparator;
  return s;
}

// A stand-in for ffprobe in the check before a run and in the verification
// after it: at hand or not, and for each path the flat text ffprobe would
// print (a path it has no text for reads as a file ffprobe cannot read; a
// run's temporary file reads as the output it is made for). Records the paths
// it was asked about.
class ScriptedProber : public media::Prober {
 public:
  bool atHand = false;
  std::map<std::string, std::string> flat;
  std::vector<std::string> probed;

  bool available() override { return atHand; }
  media::Probe probe(const std::string& path) override;
};

// While it lives, a run of the window opens no console window that a test
// would leave behind, whatever the machine has installed: on Linux the
// choice of terminal emulator is pinned to none (a test that wants one sets
// a stand-in of its own); Windows shows each run in a console of its own,
// which closes when the run ends.
class PinnedConsoles {
 public:
  PinnedConsoles();
  ~PinnedConsoles();
  PinnedConsoles(const PinnedConsoles&) = delete;
  PinnedConsoles& operator=(const PinnedConsoles&) = delete;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // One run of the program: starts, runs `steps` in order while the loop is
  // idle, closes the main window and runs the exit routines. Returns the
  // entry routine's result.
  int session(std::vector<std::function<void()>> steps = {});

  std::filesystem::path dir;  // the program's directory
  std::string exeName = "muxbrisk";  // the program's file name in it
  std::string configPath() const { return (dir / "data.ini").string(); }
  std::string readFile(const std::filesystem::path& p) const;
  void writeFile(const std::filesystem::path& p, std::string_view bytes) const;
  // Replaces data.ini with the default contents changed by `edit` pairs of
  // (old text, new text).
  void writeConfig(std::vector<std::pair<std::string, std::string>> edits) const;

  PinnedConsoles consoles;
  HeadlessDriver driver;
  // The check before a run asks this stand-in, which has no ffprobe at hand
  // unless a test says so; app::setRunProber(nullptr) gives the real one.
  ScriptedProber prober;

  // What a user sees in the main window.
  std::string text(Id c) { return driver.text(onMain(c)); }
  bool enabled(Id c) { return driver.enabled(onMain(c)); }
  bool visible(Id c) { return driver.visible(onMain(c)); }
  bool checked(Id c) { return driver.checked(onMain(c)); }
  int32_t index(Id c) { return main_window::comboIndex(c); }
  void click(Id c) { ASSERT_TRUE(driver.click(onMain(c))); }
  void type(Id c, const std::string& t) { ASSERT_TRUE(driver.type(onMain(c), t)); }
  // Picks a list item and lets the deferred selection event arrive.
  void pick(Id list, int item) {
    ASSERT_TRUE(driver.pick(onMain(list), item));
    driver.settle();
  }
  void dropFiles(Id pathEdit, std::vector<std::string> files) { driver.dropFiles(onMain(pathEdit), files); }
  // The option boxes sit in the settings group, behind the settings switch.
  void showSettings(bool on = true) {
    if (visible(settingsGroup) != on) click(settingsToggleButton);
  }
};

// The twenty components a job's scheme enables or disables, in the order of
// the keys "A+", "A", ... "Z2".
extern const std::vector<std::pair<std::string, Id>> kStateComponents;

// The batch text of a run with the temporary names of a verified run
// (".muxbrisk-part-" and eight hex digits) and the options that have ffmpeg
// write its progress (" -progress FILE -nostats") taken out: the command as
// composed for the output then shows in it as it is.
std::string withoutPartialNames(std::string_view batch);

// A command as a verified run's batch file holds it: read into its arguments
// as this build's shell reads them and written again with core's quoting.
std::string asRun(std::string_view command);

// Waits (at most `limit`) until the window's last run has ended; true also
// when the window has started none.
bool waitForRunEnd(std::chrono::milliseconds limit = std::chrono::seconds(20));

// A run whose program is missing, or fails at once, ends before a test can
// read its batch file (Windows removes it) or press 运行 again. While this
// object lives, a stand-in ffmpeg first on the PATH holds every run until
// release(), and an ffprobe is found beside it (the suites' checks ask the
// scripted prober).
class HeldRuns {
 public:
  explicit HeldRuns(const std::filesystem::path& folder);
  ~HeldRuns();  // the PATH as it was
  HeldRuns(const HeldRuns&) = delete;
  HeldRuns& operator=(const HeldRuns&) = delete;
  // Lets the running run end and waits for its end.
  bool release();

 private:
  const std::filesystem::path release_;
  const std::optional<std::string> path_;
};

}  // namespace app::testing
