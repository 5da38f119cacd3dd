// What ffmpeg refuses or loses, known by the check before anything runs, for
// each output container the jobs may be given; and outputs and inputs with
// hostile names: the video itself as the output, names with '*', '?' and
// '[', names that start with '-', and names so long that a temporary name
// beside them would pass the file system's limit.
#include <fstream>

#include "cli/ffmpeg_fixture.h"

namespace cli::testing {
namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool anyPartial(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".muxbrisk-part-") != std::string::npos) return true;
  return false;
}

TEST_F(CliFfmpeg, EachContainerIsCheckedAsFfmpegWritesIt) {
  struct Case {
    std::string output;            // in the test's folder
    std::vector<std::string> job;  // the job and its inputs besides the video; "@x" is media file x
    std::string error;             // the first error line's start; "" when the run must work
  };
  const std::vector<std::string> cover = {"0", "--cover", "@cover.jpg"}, subtitle = {"1", "--subtitle1", "@s.srt"},
                                 audio = {"3", "--audio1", "@a.ac3"};
  const Case cases[] = {
      {"o.mp4", subtitle, ""},
      {"o.mkv", cover, "error: video stream 0: MKV keeps no cover picture; it would be lost or become a plain stream; "
                       "fix: give --fix (an MKV then takes the cover as an attachment) or --output NAME.mp4"},
      {"o.mkv", audio, ""},  // from an MP4 video, whose "und" language MKV writes as none
      {"o.mov", audio, ""},
      {"o.m4a", audio, ""},
      {"o.mka", audio, ""},
      {"o.mov", cover, "error: video stream 0: MOV keeps no cover picture"},
      {"o.webm", audio, "error: video stream 0 (mpeg4): ffmpeg cannot put it into WebM; fix: give --fix or --output NAME.mkv"},
      {"o.avi", subtitle, "error: subtitle stream 0 (mov_text): ffmpeg cannot put it into AVI"},
      {"o.avi", audio, "error: audio stream 0: AVI keeps no language, so 'eng' would be lost"},
      {"o.ts", subtitle, "error: subtitle stream 0 (mov_text): ffmpeg cannot put it into MPEG-TS"},
      {"o.ts", audio, "error: audio stream 0: MPEG-TS keeps no track title, so it would be lost"},
      {"o.ts", cover, "error: video stream 0: MPEG-TS keeps no cover picture"},
      {"o.flv", audio, "error: video stream 0 (mpeg4): ffmpeg cannot put it into FLV"},
      {"o.mp3", audio, "error: video stream 0 (mpeg4): ffmpeg cannot put it into MP3; fix: give --fix or --output NAME.mka"},
      {"o", audio, "error: the output '@o' has no extension, by which ffmpeg chooses its container"},
  };
  const std::string video = media("v.mp4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " job " + c.job[0]);
    const fs::path output = dir / c.output;
    std::vector<std::string> args = {c.job[0], "--video", video};
    for (size_t i = 1; i < c.job.size(); ++i) args.push_back(c.job[i][0] == '@' ? media(c.job[i].substr(1)) : c.job[i]);
    args.insert(args.end(), {"-o", output.string()});
    std::vector<std::string> check = {"check"}, run = {"run"};
    check.insert(check.end(), args.begin(), args.end());
    run.insert(run.end(), args.begin(), args.end());
    const CliRun checked = cli(check);
    const CliRun ran = cli(run);
    if (c.error.empty()) {
      EXPECT_EQ(checked.status, 0) << checked.out;
      EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
      EXPECT_TRUE(fs::exists(output));
    } else {
      std::string want = c.error;
      if (auto at = want.find("'@"); at != std::string::npos) want.replace(at + 1, 2, output.string());
      EXPECT_EQ(checked.status, 1);
      EXPECT_TRUE(checked.out.starts_with(want) || checked.out.find("\n" + want) != std::string::npos) << checked.out;
      EXPECT_EQ(ran.status, 1);
      EXPECT_NE(ran.err.find("not run because the check found an error"), std::string::npos) << ran.err;
      EXPECT_FALSE(fs::exists(output));
      // Every error but the missing extension has a cure, which makes an
      // output that ffprobe finds as intended.
      run.push_back("--fix");
      const CliRun fixed = cli(run);
      EXPECT_EQ(fixed.status, c.output == "o" ? 1 : 0) << fixed.out << fixed.err;
      EXPECT_EQ(fixed.out.find("cure: ") != std::string::npos, c.output != "o") << fixed.out;
    }
    EXPECT_FALSE(anyPartial(dir));
    std::error_code ignored;
    for (const auto& made : fs::directory_iterator(dir))
      if (made.path().stem() == "o") fs::remove(made.path(), ignored);
  }
}

TEST_F(CliFfmpeg, TheOutputIsNeverOneOfTheInputs) {
  const std::string video = media("v.mkv"), audio = media("a.ac3");
  const std::string before = readAll(video);
  for (const std::string& output : {video, (dir / "." / "v.mkv").string()}) {
    SCOPED_TRACE(output);
    const CliRun run = cli({"run", "3", "--video", video, "--audio1", audio, "-o", output, "--overwrite", "--force"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("error: the output '" + output + "' is input 0 itself"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("is one of the inputs; nothing was run"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(readAll(video) == before) << "the video was written over";
}

// '*', '?' and '[' are characters of a name, never a pattern: a file that
// only matches as a pattern neither exists as an input nor blocks an output.
TEST_F(CliFfmpeg, WildcardCharactersAreCharacters) {
  media("v.mkv", "ep[1] *.mkv");
  media("a.ac3", "ab.ac3");
  media("v.mkv", "ox.mkv");
  const CliRun pattern = cli({"check", "3", "--video", (dir / "ep[1] *.mkv").string(), "--audio1",
                              (dir / "a?.ac3").string()});
  EXPECT_EQ(pattern.status, 1);
  EXPECT_NE(pattern.out.find("error: input 1 '" + (dir / "a?.ac3").string() + "' does not exist"), std::string::npos)
      << pattern.out;
  media("a.ac3", "a?.ac3");
  const fs::path output = dir / "o?.mkv";  // "ox.mkv" is there, "o?.mkv" is not
  const CliRun run = cli({"run", "3", "--video", (dir / "ep[1] *.mkv").string(), "--audio1",
                          (dir / "a?.ac3").string(), "-o", output.string()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(output));
  EXPECT_EQ(readAll(dir / "ox.mkv"), readAll(mediaFolder() / "v.mkv"));
}

// ffmpeg reads a word that starts with '-' as an option; such names are
// handed to it as "./-name", from the current folder.
TEST_F(CliFfmpeg, NamesThatStartWithADashAreFiles) {
  media("v.mkv", "-v.mkv");
  media("a.ac3", "-a.ac3");
  const std::string line = "cd '" + dir.string() + "' && '" + program().string() +
                           "' run 3 --video=-v.mkv --audio1 -a.ac3 > out.txt 2> err.txt";
  EXPECT_TRUE(shell(line)) << readAll(dir / "out.txt") << readAll(dir / "err.txt");
  EXPECT_NE(readAll(dir / "out.txt").find("./-v_out.mkv"), std::string::npos) << readAll(dir / "out.txt");
  EXPECT_NE(probeText(dir / "-v_out.mkv").find("streams.stream.1.codec_name=\"ac3\""), std::string::npos);
  const std::string output = "cd '" + dir.string() + "' && '" + program().string() +
                             "' run 3 --video v.mkv --audio1 -a.ac3 -o -made.mkv > out.txt 2> err.txt";
  media("v.mkv");
  EXPECT_TRUE(shell(output)) << readAll(dir / "err.txt");
  EXPECT_TRUE(fs::exists(dir / "-made.mkv"));
}

// A name near the file system's limit of 255 bytes: the temporary name
// beside the output is cut to fit, and the output still takes its own name.
TEST_F(CliFfmpeg, TemporaryNamesFitBesideTheLongestNames) {
  std::string base;
  for (int i = 0; i < 80; ++i) base += "\xe9\x9b\x86";  // 集, three bytes in UTF-8
  media("v.mkv", base + ".mkv");                       // 244 bytes; the output's name 248
  const CliRun run = cli({"run", "3", "--video", (dir / (base + ".mkv")).string(), "--audio1", media("a.ac3", base + ".ac3")});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(dir / (base + "_out.mkv")));
  EXPECT_FALSE(anyPartial(dir));
  // The record beside it is found again: a batch rerun skips the video.
  const CliRun again = cli({"batch", "3", dir.string()});
  EXPECT_EQ(resultOf(again.out, base + ".mkv"), "skipped") << again.out << again.err;
}

}  // namespace
}  // namespace cli::testing
