// --fix against real media made with Debian's ffmpeg: the cured command runs
// and its output is verified by ffprobe (a subtitle written as srt in MKV,
// a cover attached to an MKV), check --fix tells the cures and the cured
// command's findings, and batch --fix cures every video of a folder.
#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

// The lines of a run's standard output that start with `prefix`.
std::vector<std::string> linesStarting(const std::string& out, const std::string& prefix) {
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    if (out.compare(at, prefix.size(), prefix) == 0) lines.push_back(out.substr(at, nl - at));
  return lines;
}

TEST_F(CliFfmpeg, RunFixMakesAVerifiedOutputOfWhatTheCheckRefused) {
  const std::string video = media("v.mp4"), subtitle = media("s.srt"), cover = media("cover.jpg");
  const std::string subtitled = (dir / "v_out.mkv").string(), covered = (dir / "covered.mkv").string();
  struct Case {
    std::vector<std::string> args;  // after "run"
    std::string output;
    std::vector<std::string> cures;
    std::string stream;  // what ffprobe must find in the output
  };
  const Case cases[] = {
      // Job 1 writes mov_text, which MKV cannot take: srt.
      {{"1", "--video", video, "--subtitle1", subtitle, "--format", "mkv"}, subtitled,
       {"cure: subtitle stream 0 is written as srt"}, "codec_name=\"subrip\""},
      // The cover job into MKV: its cover as an attachment, which players
      // and ffprobe read as the file's cover.
      {{"0", "--video", video, "--cover", cover, "--output", covered}, covered,
       {"cure: the cover '" + cover + "' goes into the MKV as an attachment (image/jpeg)"},
       "tags.mimetype=\"image/jpeg\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun refused = cli(args);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_FALSE(fs::exists(c.output));

    args.push_back("--fix");
    const CliRun r = cli(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(linesStarting(r.out, "cure: "), c.cures) << r.out;
    EXPECT_EQ(r.out.find("DIFFERS"), std::string::npos) << r.out;
    const std::string streams = probeText(c.output);
    EXPECT_NE(streams.find(c.stream), std::string::npos) << streams;
  }
  // The cover is the attachment, not a video track of its own besides it.
  const std::string streams = probeText(covered);
  EXPECT_NE(streams.find("streams.stream.2.disposition.attached_pic=1"), std::string::npos) << streams;
  EXPECT_EQ(streams.find("streams.stream.3."), std::string::npos) << streams;
}

TEST_F(CliFfmpeg, FixAllCuresTheWarningsAndNeverGoesInACircle) {
  const std::string video = media("v.mp4"), subtitle = media("s.srt");
  // MP4 with a subtitle title warns; its cure (MKV) makes mov_text an error,
  // whose cure (srt) passes.
  const CliRun check = cli({"check", "1", "--video", video, "--subtitle1", subtitle, "--fix=all"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(linesStarting(check.out, "cure: "),
            (std::vector<std::string>{"cure: the output becomes '" + (dir / "v_out.mkv").string() + "'",
                                      "cure: subtitle stream 0 is written as srt"}))
      << check.out;
  const auto command = linesStarting(check.out, "command: ");
  ASSERT_EQ(command.size(), 1u) << check.out;
  EXPECT_NE(command[0].find("-c:s:0 srt " + (dir / "v_out.mkv").string()), std::string::npos) << command[0];
  EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;

  // --fix alone leaves a warning as it is.
  const CliRun errorsOnly = cli({"check", "1", "--video", video, "--subtitle1", subtitle, "--fix"});
  EXPECT_EQ(errorsOnly.status, 0) << errorsOnly.out;
  EXPECT_TRUE(linesStarting(errorsOnly.out, "cure: ").empty()) << errorsOnly.out;
  EXPECT_NE(errorsOnly.out.find("warning: MP4 keeps track titles"), std::string::npos) << errorsOnly.out;

  const CliRun bad = cli({"check", "1", "--video", video, "--subtitle1", subtitle, "--fix=some"});
  EXPECT_EQ(bad.status, 2) << bad.out << bad.err;

  const CliRun run = cli({"run", "1", "--video", video, "--subtitle1", subtitle, "--fix=all"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(probeText(dir / "v_out.mkv").find("codec_name=\"subrip\""), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "v_out.mp4"));
}

TEST_F(CliFfmpeg, BatchFixCuresEveryVideoOfAFolderAndSkipsThemOnARerun) {
  const fs::path episodes = dir / "episodes";
  fs::create_directories(episodes);
  for (const std::string name : {"e1", "e2"}) {
    fs::copy_file(mediaFolder() / "v.mkv", episodes / (name + ".mkv"));
    fs::copy_file(mediaFolder() / "s.srt", episodes / (name + ".chi.srt"));
    fs::copy_file(mediaFolder() / "s.srt", episodes / (name + ".eng.srt"));
  }

  for (const std::string job : {"1", "2"}) {
    SCOPED_TRACE("job " + job);
    const CliRun refused = cli({"batch", job, episodes.string(), "-j1", "--overwrite"});
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_EQ(resultOf(refused.out, "e1.mkv"), "check failed") << refused.out;

    const CliRun r = cli({"batch", job, episodes.string(), "--fix", "-j2", "--overwrite"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(resultOf(r.out, "e1.mkv"), "done") << r.out;
    EXPECT_EQ(resultOf(r.out, "e2.mkv"), "done") << r.out;
    EXPECT_NE(r.out.find("e1.mkv: cure: subtitle stream 0 is written as srt\n"), std::string::npos) << r.out;
    for (const std::string name : {"e1", "e2"}) {
      const std::string streams = probeText(episodes / (name + "_out.mkv"));
      EXPECT_NE(streams.find("codec_name=\"subrip\""), std::string::npos) << streams;
    }
  }
  // The record names the cured command: a rerun with --fix skips both.
  const CliRun again = cli({"batch", "2", episodes.string(), "--fix", "-j1"});
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(resultOf(again.out, "e1.mkv"), "skipped") << again.out;
  EXPECT_EQ(resultOf(again.out, "e2.mkv"), "skipped") << again.out;
}

}  // namespace
}  // namespace cli::testing
