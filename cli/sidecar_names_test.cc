// Sidecars as releases name them, through batch and Debian's ffmpeg:
// simplified and traditional Chinese by their tags, forced subtitles with
// the forced disposition, SDH noted in the title, every file left out said
// with why, a job chosen by its name, and the record beside an output in
// UTF-8.
#include <fstream>

#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST_F(CliFfmpeg, SidecarsAreNamedAsReleasesNameThem) {
  const fs::path season = dir / "season";
  fs::create_directories(season);
  fs::copy_file(mediaFolder() / "v.mkv", season / "ep1.mkv");
  for (const char* name : {"ep1.chs.forced.srt", "ep1.cht.srt", "ep1.eng.sdh.srt"})
    fs::copy_file(mediaFolder() / "s.srt", season / name);

  // Job 2 by its name without its number, and by the start of it.
  for (const std::string& job : {u8s(u8"添加双字幕"), u8s(u8"2 添加双字幕"), u8s(u8"添加双字")}) {
    SCOPED_TRACE(job);
    const CliRun dry = cli({"batch", job, season.string(), "--format", "mp4", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find(u8s(u8"    subtitle 1: ep1.chs.forced.srt (chi, \"简体中文\")\n"
                               u8"    subtitle 2: ep1.cht.srt (chi, \"繁体中文\")\n"
                               u8"    left out:   ep1.eng.sdh.srt: job 2 takes 2 subtitles\n")),
              std::string::npos)
        << dry.out;
  }
  // A start that names more than one job names none.
  EXPECT_EQ(cli({"batch", u8s(u8"添加"), season.string(), "--dry-run"}).status, 2);

  const CliRun run = cli({"batch", "2", season.string(), "--format", "mp4"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.err.find("muxbrisk-cli batch: ep1.mkv: ep1.eng.sdh.srt: job 2 takes 2 subtitles"), std::string::npos)
      << run.err;
  const std::string probed = probeText(season / "ep1_out.mp4");
  EXPECT_NE(probed.find("streams.stream.2.disposition.forced=1"), std::string::npos) << probed;
  EXPECT_NE(probed.find("streams.stream.3.disposition.forced=0"), std::string::npos) << probed;
  EXPECT_NE(probed.find("streams.stream.2.tags.language=\"chi\""), std::string::npos) << probed;
  EXPECT_NE(probed.find("streams.stream.3.tags.language=\"chi\""), std::string::npos) << probed;

  // The record is UTF-8, and the rerun finds it.
  const std::string record = readAll(season / "ep1_out.mp4.muxbrisk");
  EXPECT_NE(record.find(u8s(u8"job=2 2 添加双字幕\n")), std::string::npos) << record;
  EXPECT_NE(record.find(u8s(u8"title=\"简体中文\"")), std::string::npos) << record;
  const CliRun again = cli({"batch", "2", season.string(), "--format", "mp4"});
  EXPECT_EQ(resultOf(again.out, "ep1.mkv"), "skipped") << again.out;

  // An SDH subtitle's title says so.
  fs::remove(season / "ep1.chs.forced.srt");
  fs::remove(season / "ep1.cht.srt");
  const CliRun sdh = cli({"batch", "1", season.string(), "--format", "mkv", "--dry-run"});
  EXPECT_NE(sdh.out.find(u8s(u8"    subtitle 1: ep1.eng.sdh.srt (eng, \"英文 SDH\")\n")), std::string::npos) << sdh.out;
}

}  // namespace
}  // namespace cli::testing
