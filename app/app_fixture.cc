#include "app/app_fixture.h"

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "app/config.h"
#include "app/program.h"
#include "core/command_text.h"
#include "platform/batch_file.h"
#include "platform/environment.h"
#include "runtime/frame/runtime.h"

namespace app::testing {

const std::vector<std::pair<std::string, Id>> kStateComponents = {
    {"A+", videoPickButton},      {"A", videoPathEdit},      {"B+", coverPickButton},   {"B", coverPathEdit},
    {"C+", audio1PickButton},     {"C", audio1PathEdit},     {"D+", audio2PickButton},  {"D", audio2PathEdit},
    {"E+", subtitle1PickButton},  {"E", subtitle1PathEdit},  {"F+", subtitle2PickButton}, {"F", subtitle2PathEdit},
    {"Y1+", audio1LangCombo},     {"Y1", audio1TitleEdit},   {"Y2+", audio2LangCombo},  {"Y2", audio2TitleEdit},
    {"Z1+", subtitle1LangCombo},  {"Z1", subtitle1TitleEdit}, {"Z2+", subtitle2LangCombo}, {"Z2", subtitle2TitleEdit},
};

AppTest::AppTest() {
  auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // One directory per process: build trees may run the same suites at once.
  dir = std::filesystem::temp_directory_path() / ("muxbrisk-app-test-" + std::to_string(platform::processId())) /
        (std::string(info->test_suite_name()) + "." + info->name());
  // Clears what an earlier process with the same id left for this test.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // A private temporary directory of the test's own, so that tests running
  // side by side never share a batch file.
  auto runtimeDir = dir / "runtime";
  std::filesystem::create_directory(runtimeDir);
  // Only the owner may use it, as the XDG base directory rules require of XDG_RUNTIME_DIR.
  std::filesystem::permissions(runtimeDir, std::filesystem::perms::owner_all);
  platform::setEnvironment("XDG_RUNTIME_DIR", runtimeDir.string());
  // The destructor sets the prober back to null, which gives the real one.
  setRunProber(&prober);
}

AppTest::~AppTest() {
  setRunProber(nullptr);
  std::error_code ignored;
  // A step may have made the directory current, and a current directory may fail to be removed, so
  // the process leaves it first.
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(dir.parent_path(), ignored);
}

media::Probe ScriptedProber::probe(const std::string& path) {
  probed.push_back(path);
  auto found = flat.find(path);
  // A verified run's temporary file, such as "out.muxbrisk-part-0011aabb.mkv", is looked up as
  // "out.mkv".
  if (found == flat.end()) found = flat.find(withoutPartialNames(path));
  // A path with no text parses from an empty string.
  media::Probe p = media::parseFlat(found == flat.end() ? "" : found->second);
  p.started = true;
  if (!p.readable) p.error = "Invalid data found when processing input";
  return p;
}

int AppTest::session(std::vector<std::function<void()>> steps) {
  const rt::ProgramDescription& program = muxbriskProgram();
  rt::RuntimeScope scope(program, ui::headless::backend(), (dir / exeName).string());
  // The steps are queued before the entry routine starts, and the driver runs them while the loop
  // is idle.
  for (auto& step : steps) driver.then(std::move(step));
  int code = program.entry(rt::applicationInterface());
  scope.get().exitSequence();
  return code;
}

std::string AppTest::readFile(const std::filesystem::path& p) const {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void AppTest::writeFile(const std::filesystem::path& p, std::string_view bytes) const {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void AppTest::writeConfig(std::vector<std::pair<std::string, std::string>> edits) const {
  std::string text = core::defaultConfig();
  for (const auto& [from, to] : edits) {
    auto at = text.find(from);
    // A missing text fails the test but the other edits are still made; only the first occurrence
    // of each is replaced.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  writeFile(configPath(), text);
}

std::string withoutPartialNames(std::string_view batch) {
  static const std::regex partial(R"(\.muxbrisk-part-[0-9a-f]{8})");
  static const std::regex progress(R"( -progress ('[^']*'|"[^"]*"|[^ ]+) -nostats)");
  // Partial names go first, then the progress options: "ffmpeg -i a.mkv -progress 'p.txt' -nostats
  // out.muxbrisk-part-0011aabb.mkv" becomes "ffmpeg -i a.mkv out.mkv".
  return std::regex_replace(std::regex_replace(std::string(batch), partial, ""), progress, "");
}

std::string asRun(std::string_view command) {
  std::string error;
  const auto argv = core::splitCommand(command, core::nativeShell(), error);
  // A command that cannot be split yields its error in parentheses, so any comparison with it
  // fails and shows why.
  return argv ? core::argumentsLine(*argv, core::nativeShell()) : "(" + error + ")";
}

bool waitForRunEnd(std::chrono::milliseconds limit) {
  auto running = [] { return globals().consoleRun && globals().consoleRun->running(); };
  constexpr std::chrono::milliseconds kStep(50);
  // With the default limit, this is at most 20 s / 50 ms = 400 checks.
  for (int i = 0; i < limit / kStep && running(); ++i) std::this_thread::sleep_for(kStep);
  return !running();
}

HeldRuns::HeldRuns(const std::filesystem::path& folder)
    : release_(folder / "release-the-run"), path_(platform::environmentValue("PATH")) {
  const auto bin = folder / "held-runs";
  std::filesystem::create_directories(bin);
  // Waits for the release file (at most about a minute, and no longer than
  // its folder lives), then fails as a missing program would.
  if (platform::kPathSeparator == '\\') {
    // Sixty rounds of "ping -n 2" wait about a minute, and the script exits 1 whether or not the
    // release file appeared.
    std::ofstream(bin / "ffmpeg.bat", std::ios::binary)
        << "@echo off\r\nset /a n=0\r\n:wait\r\nif exist \"" << release_.string()
        << "\" exit /b 1\r\nset /a n+=1\r\nif %n% lss 60 (ping -n 2 127.0.0.1 >nul & goto wait)\r\nexit /b 1\r\n";
    std::ofstream(bin / "ffprobe.bat", std::ios::binary) << "@exit /b 1\r\n";
    platform::setEnvironment("PATH", bin.string() + ";" + path_.value_or(""));
  } else {
    const auto script = bin / "ffmpeg";
    // 600 rounds of 0.1 s make the minute, and the loop also ends once the folder is removed.
    std::ofstream(script, std::ios::binary)
        << "#!/bin/sh\ni=0\nwhile [ -d '" << folder.string() << "' ] && [ ! -e '" << release_.string()
        << "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done\nexit 1\n";
    // The owner's execute bit lets the shell run it by name.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(bin / "ffprobe", std::ios::binary) << "#!/bin/sh\nexit 1\n";
    std::filesystem::permissions(bin / "ffprobe", std::filesystem::perms::owner_all);
    platform::setEnvironment("PATH", bin.string() + ":" + path_.value_or(""));
  }
}

HeldRuns::~HeldRuns() {
  // A run still held ends.
  std::ofstream(release_) << "";
  platform::setEnvironment("PATH", path_.value_or(""));
}

bool HeldRuns::release() {
  std::ofstream(release_) << "";
  const bool ended = waitForRunEnd();
  std::error_code error;
  // With the file gone, the next run is held again.
  std::filesystem::remove(release_, error);
  return ended;
}

}  // namespace app::testing
