// Linux: hostile file names and titles go through the window's batch file,
// muxbrisk-batch and /bin/sh to a stand-in ffmpeg that records the
// arguments it receives. Each value arrives as one argument, unchanged, or
// is refused at 生成 with a message naming its field, and nothing runs.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/app_fixture.h"
#include "core/hostile_values_test_cases.h"
#include "platform/batch_file.h"
#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/files.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

// The stand-in: every argument followed by a NUL byte, so that any byte of
// an argument shows; the record appears whole, by a rename.
constexpr std::string_view kStandIn =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$MUXBRISK_ARGV_RECORD.part\"\n"
    "mv \"$MUXBRISK_ARGV_RECORD.part\" \"$MUXBRISK_ARGV_RECORD\"\n";

bool waitForFile(const fs::path& p, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(p)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<std::string> recordedArguments(const fs::path& record) {
  std::ifstream in(record, std::ios::binary);
  std::vector<std::string> args;
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  return args;
}

TEST_F(AppTest, HostileNamesAndTitlesReachFfmpegWholeThroughTheShellOrAreRefused) {
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  writeFile(bin / "ffmpeg", kStandIn);
  fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  platform::setEnvironment("PATH", bin.string() + ":" + (path ? path : ""));
  const fs::path record = dir / "args";
  platform::setEnvironment("MUXBRISK_ARGV_RECORD", record.string());

  std::vector<core::testing::HostileValue> values = core::testing::hostileValues();
  // An edit box ends its text at a NUL byte, so the window never holds one:
  // what it holds is the text before it, an ordinary value.
  for (core::testing::HostileValue& h : values)
    if (h.refusedFor == core::CommandFault::Kind::zeroByte) h = {h.value.substr(0, h.value.find('\0')), std::nullopt};
  for (size_t i = 0; i < values.size(); ++i) {
    const core::testing::HostileValue& h = values[i];
    SCOPED_TRACE(::testing::Message() << "case " << i << ": " << platform::gbkToUtf8(h.value));
    const fs::path caseDir = dir / ("case" + std::to_string(i));
    fs::create_directories(caseDir);
    const std::string video = caseDir.string() + "/" + h.value + ".mkv";
    const std::string audio = caseDir.string() + "/a.ac3";
    const fs::path done = caseDir / "done";
    fs::remove(record);
    std::string composed;
    size_t messages = 0;
    session({[&] {
      pick(jobCombo, 3);
      type(videoPathEdit, video);
      type(audio1PathEdit, audio);
      type(audio1TitleEdit, h.value);
      messages = driver.backend().messageBoxes.size();
      click(generateButton);
      composed = text(commandEdit);
      if (h.refusedFor) return;
      ASSERT_EQ(driver.backend().messageBoxes.size(), messages) << "refused: " << composed;
      type(commandEdit, composed + "\r\ntouch " + done.string());
      click(runButton);
      waitForFile(done, std::chrono::seconds(60));
      // The next case's run waits for this one to end: one run of the
      // batch file at a time.
      waitForRunEnd();
    }});
    EXPECT_FALSE(fs::exists(dir / "pwned") || fs::exists(fs::path(platform::currentDirectory()) / "pwned"));
    if (h.refusedFor) {
      EXPECT_EQ(composed, "") << "nothing to run";
      ASSERT_EQ(driver.backend().messageBoxes.size(), messages + 1);
      EXPECT_NE(driver.backend().messageBoxes.back().request.text.find("“视频输入”"), std::string::npos)
          << platform::gbkToUtf8(driver.backend().messageBoxes.back().request.text);
      EXPECT_FALSE(fs::exists(record));
      continue;
    }
    ASSERT_TRUE(fs::exists(done)) << "the batch file did not finish within 60 s: " << platform::gbkToUtf8(composed);
    const std::vector<std::string> want = {
        "-y", "-i", platform::gbkToUtf8(video), "-i", platform::gbkToUtf8(audio), "-map", "0:v", "-map", "1:a",
        "-metadata:s:a:0", "language=eng", "-metadata:s:a:0", "title=" + platform::gbkToUtf8(h.value), "-c:v",
        "copy", "-c:a", "copy", platform::gbkToUtf8(caseDir.string() + "/" + h.value + "_out.mkv")};
    EXPECT_EQ(recordedArguments(record), want) << platform::gbkToUtf8(composed);
  }
}

}  // namespace
}  // namespace app::testing
