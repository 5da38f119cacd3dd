// batch with MKV sources: the container and the folder of the outputs
// chosen (--format, --output-dir), what --dry-run shows of the pairing, and
// reruns that find their outputs however the folder was typed.
#include <fstream>

#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program in `folder` (for a relative DIR), its output in files.
int runIn(const fs::path& folder, const fs::path& program, const std::string& args, std::string& out) {
  const int status = std::system(("cd '" + folder.string() + "' && '" + program.string() + "' " + args +
                                  " > '" + (folder / "cli.out").string() + "' 2>&1")
                                     .c_str());
  out = readAll(folder / "cli.out");
  fs::remove(folder / "cli.out");
  return WEXITSTATUS(status);
}

TEST_F(CliFfmpeg, BatchChoosesTheContainerAndFolderOfItsOutputs) {
  const fs::path season = dir / "season", made = dir / "made";
  fs::create_directories(season);
  fs::create_directories(made);
  for (const char* ep : {"ep1", "ep2"}) {
    fs::copy_file(mediaFolder() / "v.mkv", season / (std::string(ep) + ".mkv"));
    fs::copy_file(mediaFolder() / "s.srt", season / (std::string(ep) + ".chi.srt"));
  }
  fs::copy_file(mediaFolder() / "s.srt", season / "ep1.eng.srt");
  fs::copy_file(mediaFolder() / "cover.jpg", season / "ep2.jpg");

  // Jobs 1 and 2 write mov_text, which MKV cannot take: in the video's own
  // container every episode fails its check, nothing runs.
  const CliRun mkv = cli({"batch", "1", season.string()});
  EXPECT_EQ(mkv.status, 1);
  EXPECT_EQ(resultOf(mkv.out, "ep1.mkv"), "check failed") << mkv.out;

  // --dry-run: the pairing, the output, and what is left out with why.
  const CliRun dry = cli({"batch", "1", season.string(), "--format", "mp4", "--output-dir", made.string(), "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  const std::vector<std::string> lines = {
      "ep1.mkv\n    output:     " + (made / "ep1_out.mp4").string() + "\n    subtitle 1: ep1.chi.srt (chi, \"",
      "    left out:   ep1.eng.srt: job 1 takes 1 subtitle\n",
      "ep2.mkv\n    output:     " + (made / "ep2_out.mp4").string() + "\n    subtitle 1: ep2.chi.srt (chi, \"",
      "    left out:   ep2.jpg: job 1 takes no cover\n",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    const size_t found = dry.out.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << dry.out;
    if (found != std::string::npos) at = found + line.size();
  }
  EXPECT_TRUE(fs::is_empty(made));  // nothing ran

  // The run: MP4 outputs in the other folder, none beside the videos.
  const CliRun run = cli({"batch", "1", season.string(), "--format", "mp4", "--output-dir", made.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  for (const char* ep : {"ep1", "ep2"}) {
    EXPECT_NE(probeText(made / (std::string(ep) + "_out.mp4")).find("codec_name=\"mov_text\""), std::string::npos);
    EXPECT_FALSE(fs::exists(season / (std::string(ep) + "_out.mp4")));
  }

  // Reruns with the folders typed every other way skip both episodes.
  const fs::path link = dir / "link";
  fs::create_directory_symlink(season, link);
  struct Typed {
    fs::path from;
    std::string folder, output;
  };
  const Typed typings[] = {
      {dir, "season", "made"},     {dir, "season/", "made/"}, {season, ".", "../made"},
      {dir, "./season/../season", made.string()}, {dir, link.string(), "made"},
  };
  for (const Typed& t : typings) {
    SCOPED_TRACE(t.folder);
    std::string out;
    EXPECT_EQ(runIn(t.from, program(), "batch 1 '" + t.folder + "' --format mp4 --output-dir '" + t.output + "'", out), 0)
        << out;
    EXPECT_EQ(resultOf(out, "ep1.mkv"), "skipped") << out;
    EXPECT_EQ(resultOf(out, "ep2.mkv"), "skipped") << out;
  }

  // Bad values are usage errors.
  EXPECT_EQ(cli({"batch", "1", season.string(), "--format", "xyz"}).status, 2);
  EXPECT_EQ(cli({"batch", "1", season.string(), "--output-dir", (dir / "missing").string()}).status, 2);
}

TEST_F(CliFfmpeg, RunTakesTheFolderAndContainerOfItsOutput) {
  const fs::path made = dir / "made";
  fs::create_directories(made);
  const CliRun run = cli({"run", "1", "--video", media("v.mkv"), "--subtitle1", media("s.srt"), "--format", "mp4",
                          "--output-dir", made.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find((made / "v_out.mp4").string()), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(made / "v_out.mp4"));
  const CliRun both = cli({"run", "1", "--video", media("v.mkv"), "--subtitle1", media("s.srt"), "--format", "mp4",
                           "-o", (dir / "x.mkv").string()});
  EXPECT_EQ(both.status, 2) << both.err;
}

}  // namespace
}  // namespace cli::testing
