// Names that are not UTF-8 on Linux (GBK bytes from an unzipped archive, a
// Latin-1 name): every subcommand and batch's folder walk take them as the
// bytes they are, and print them with those bytes as "\xNN".
#include <fstream>

#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

// A child run with raw byte arguments (runCli converts from UTF-8).
CliRun runBytes(const fs::path& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {platform::gbkPath(program)};
  for (const std::string& a : args) argv.push_back(platform::utf8ToGbk(a));  // bytes cross unchanged
  CliRun run;
  auto result = platform::runChild(argv, [&](std::string_view piece) { run.out += piece; });
  run.status = result.started ? result.exitCode : -1;
  run.err = result.errors;
  return run;
}

TEST_F(CliFfmpeg, NamesThatAreNotUtf8AreUsedAsTheyAre) {
  // "第1季" in GBK bytes as the folder, "第1集" likewise as the video, a
  // Latin-1 "é" in the subtitle's name.
  const std::string folderName = "\xB5\xDA" "1\xBC\xBE", videoName = "\xB5\xDA" "1\xBC\xAF";
  const fs::path season = dir / folderName;
  fs::create_directories(season);
  fs::copy_file(mediaFolder() / "v.mp4", season / (videoName + ".mp4"));
  fs::copy_file(mediaFolder() / "s.srt", season / (videoName + ".chi.srt"));
  fs::copy_file(mediaFolder() / "s.srt", season / "caf\xE9.srt");
  const std::string video = (season / (videoName + ".mp4")).string();
  const std::string shown = dir.string() + "/\\xB5\\xDA1\\xBC\\xBE/\\xB5\\xDA1\\xBC\\xAF";

  const CliRun check = runBytes(program(), {"check", "1", "--video", video, "--subtitle1", (season / "caf\xE9.srt").string()});
  EXPECT_EQ(check.status, 0) << check.out << check.err;

  const CliRun compose = runBytes(program(), {"compose", "1", "--video", video, "--subtitle1", (season / "caf\xE9.srt").string()});
  EXPECT_EQ(compose.status, 1);
  EXPECT_NE(compose.out.find(shown + ".mp4"), std::string::npos) << compose.out;
  EXPECT_NE(compose.err.find("not UTF-8"), std::string::npos) << compose.err;
  EXPECT_EQ(compose.out.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement character";

  const CliRun run = runBytes(program(), {"run", "1", "--video", video, "--subtitle1", (season / "caf\xE9.srt").string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(shown + "_out.mp4"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(season / (videoName + "_out.mp4")));
  fs::remove(season / (videoName + "_out.mp4"));
  fs::remove(season / (videoName + "_out.mp4.muxbrisk"));

  // batch walks the folder: the video and its subtitle paired by their bytes.
  const CliRun batch = runBytes(program(), {"batch", "1", season.string()});
  EXPECT_EQ(batch.status, 0) << batch.out << batch.err;
  EXPECT_EQ(resultOf(batch.out, "\\xB5\\xDA1\\xBC\\xAF.mp4"), "done") << batch.out;
  EXPECT_NE(probeText(season / (videoName + "_out.mp4")).find("mov_text"), std::string::npos);
  const CliRun again = runBytes(program(), {"batch", "1", season.string()});
  EXPECT_EQ(resultOf(again.out, "\\xB5\\xDA1\\xBC\\xAF.mp4"), "skipped") << again.out;
}

}  // namespace
}  // namespace cli::testing
