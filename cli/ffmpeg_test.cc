// check, run and batch against real media made with Debian's ffmpeg: each
// finding from a file that shows it, none for files that are fine, a run
// verified good and bad, and a folder of episodes with one broken on purpose.
#include "cli/ffmpeg_fixture.h"
#include "core/config_file.h"

namespace cli::testing {
namespace {

// Jobs 3 to 6 put other audio in place of the video's own.
const std::string kVideoAudioLeftOut = "warning: the output leaves out audio stream 0 of input 0";

TEST_F(CliFfmpeg, EachFindingComesFromMediaThatShowsIt) {
  struct Case {
    std::vector<std::string> args;  // after "check"; "@x" is media file x
    int status;
    std::vector<std::string> findings;  // the lines, in order, up to "; fix:"
  };
  const Case cases[] = {
      {{"1", "--video", "@v.mkv", "--subtitle1", "@s.srt"}, 1,
       {"error: subtitle stream 0: mov_text subtitles cannot go into MKV"}},
      {{"4", "--video", "@v.mp4", "--audio1", "@a.ac3"}, 1,
       {"error: -map 0:s names streams the input does not have",
        "warning: MP4 keeps track titles where few players and not ffprobe read them (audio stream 0)", kVideoAudioLeftOut}},
      {{"3", "--video", "@v.mp4", "--audio1", "@c.flac"}, 1,
       {"error: audio stream 0: ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
        "warning: MP4 keeps track titles where few players and not ffprobe read them (audio stream 0)", kVideoAudioLeftOut}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio1-lang", "zh-CN"}, 0,
       {"warning: audio stream 0: language 'zh-CN' is not a three-letter ISO 639-2 code; MKV players may not know it", kVideoAudioLeftOut}},
      // run keeps only an output as intended, which MKV's plain track is not.
      {{"0", "--video", "@v.mkv", "--cover", "@cover.jpg"}, 1,
       {"error: video stream 0: MKV keeps no cover picture; it would be lost or become a plain stream"}},
      {{"3", "--video", "@broken.mp4", "--audio1", "@a.ac3"}, 1, {"error: input 0 '@broken.mp4' cannot be read"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@s.srt"}, 1, {"error: input 1 '@s.srt' given as --audio1 has no audio stream", kVideoAudioLeftOut}},
      // A file in a box of another kind, a video without the audio the job
      // maps, an output whose folder is not there.
      {{"1", "--video", "@v.mp4", "--subtitle1", "@cover.jpg"}, 1,
       {"error: input 1 '@cover.jpg' given as --subtitle1 has no subtitle stream"}},
      {{"1", "--video", "@silent.mp4", "--subtitle1", "@s.srt"}, 1,
       {"error: -map 0:a names streams the input does not have",
        "warning: MP4 keeps track titles where few players and not ffprobe read them (subtitle stream 0)"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--output", "/no-such-folder/x.mkv"}, 1,
       {kVideoAudioLeftOut, "error: the output '/no-such-folder/x.mkv' cannot be written: its folder does not exist"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--output", "@s.srt/x.mkv"}, 1,
       {kVideoAudioLeftOut, "error: the output '@s.srt/x.mkv' cannot be written: what should be its folder is a file"}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3", "--audio1-title", std::string(9000, 't')}, 0,
       {kVideoAudioLeftOut, "warning: the command is 9"}},
      // Media that is fine: no finding but the video's own audio that the
  // audio jobs replace.
      {{"0", "--video", "@v.mp4", "--cover", "@cover.jpg"}, 0, {}},
      {{"3", "--video", "@v.mkv", "--audio1", "@a.ac3"}, 0, {kVideoAudioLeftOut}},
      {{"5", "--video", "@v.mkv", "--audio1", "@c.flac", "--audio2", "@a.ac3"}, 0, {kVideoAudioLeftOut}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"check"};
    for (const std::string& a : c.args) {
      if (a[0] != '@') {
        args.push_back(a);
        continue;
      }
      const size_t slash = a.find('/');
      args.push_back(media(a.substr(1, slash == std::string::npos ? std::string::npos : slash - 1)) +
                     (slash == std::string::npos ? "" : a.substr(slash)));
    }
    SCOPED_TRACE(::testing::PrintToString(c.args).substr(0, 200));
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
      lines.push_back(r.out.substr(at, nl - at));
    ASSERT_FALSE(lines.empty());
    lines.pop_back();  // the count
    ASSERT_EQ(lines.size(), c.findings.size()) << r.out;
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string want = c.findings[i];
      if (auto at = want.find("'@"); at != std::string::npos) {
        const size_t end = want.find('\'', at + 1);
        want.replace(at + 1, end - at - 1, (dir / want.substr(at + 2, end - at - 2)).string());
      }
      EXPECT_EQ(lines[i].substr(0, want.size()), want);
      const size_t fix = lines[i].find("; fix: ");
      ASSERT_NE(fix, std::string::npos) << lines[i];
      // The advice is something to do with the program's own options, never
      // an edit of the job's template.
      EXPECT_EQ(lines[i].find("template", fix), std::string::npos) << lines[i];
    }
  }
}

// The video's own audio and subtitles that a job leaves out, and an added
// track longer than the video, which the output then lasts.
TEST_F(CliFfmpeg, CheckNamesWhatTheOutputLeavesOutAndHowLongItGrows) {
  const std::string film = (dir / "film.mkv").string(), dub = (dir / "dub.ac3").string(),
                    even = (dir / "even.ac3").string();
  std::ofstream(dir / "film.srt") << "1\n00:00:01,000 --> 00:00:02,000\nhello\n";
  const std::string ff = "cd " + dir.string() + " && ffmpeg -nostdin -v error -y ";
  ASSERT_TRUE(shell(ff + "-f lavfi -i testsrc=size=64x48:rate=10:duration=10 -f lavfi -i sine=duration=10 -i film.srt "
                         "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a aac -c:s srt film.mkv") &&
              shell(ff + "-f lavfi -i sine=duration=12 -c:a ac3 dub.ac3") &&
              shell(ff + "-f lavfi -i sine=duration=10 -c:a ac3 even.ac3"));
  auto lines = [](const std::string& out) {
    std::vector<std::string> found;
    for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1) {
      const std::string line = out.substr(at, nl - at);
      found.push_back(line.substr(0, line.find("; fix: ")));
    }
    if (!found.empty()) found.pop_back();  // the count
    return found;
  };
  const std::string longer =
      "warning: input 1 '" + dub + "' lasts 12.0 s and the video 10.0 s: the output will last 12.0 s";
  struct Case {
    std::vector<std::string> args;  // after "check"
    std::vector<std::string> findings;
  };
  const Case cases[] = {
      {{"3", "--video", film, "--audio1", dub},
       {"warning: the output leaves out audio stream 0, subtitle stream 0 of input 0 '" + film + "'", longer}},
      {{"4", "--video", film, "--audio1", dub},
       {"warning: the output leaves out audio stream 0 of input 0 '" + film + "'", longer}},
      {{"4", "--video", film, "--audio1", even},
       {"warning: the output leaves out audio stream 0 of input 0 '" + film + "'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(lines(r.out), c.findings) << r.out;
  }

  // The run makes what the check said: no audio or subtitles of the film,
  // and 12 seconds.
  const CliRun run = cli({"run", "3", "--video", film, "--audio1", dub, "--output", (dir / "out.mkv").string()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string streams = probeText(dir / "out.mkv");
  EXPECT_EQ(streams.find("codec_name=\"aac\""), std::string::npos) << streams;
  EXPECT_EQ(streams.find("codec_type=\"subtitle\""), std::string::npos) << streams;
  std::string format;
  platform::runChild({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                      (dir / "out.mkv").string()},
                     [&](std::string_view piece) { format += piece; });
  EXPECT_NEAR(std::atof(format.c_str()), 12.0, 0.2) << format;
}

TEST_F(CliFfmpeg, AnOutputThatExistsIsKeptUnlessOverwriteIsGiven) {
  const std::string video = media("v.mp4");
  const std::string output = (dir / "v_out.mp4").string();
  std::ofstream(output) << "old";
  const CliRun check = cli({"check", "0", "--video", video, "--cover", media("cover.jpg")});
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("error: the output '" + output + "' exists; fix: give --overwrite to replace it"),
            std::string::npos)
      << check.out;
  const CliRun told = cli({"check", "0", "--video", video, "--cover", media("cover.jpg"), "--overwrite"});
  EXPECT_EQ(told.status, 0);
  EXPECT_NE(told.out.find("warning: the output '" + output + "' exists and will be replaced (--overwrite)"),
            std::string::npos)
      << told.out;

  // Every job, whether its template says -y (0, 3) or not (1, 2): without
  // --overwrite the output stays as it is, even with --force; with it, it is
  // replaced.
  struct Case {
    std::vector<std::string> args;  // after "run"
    std::string output;             // its name in the test's folder
  };
  const Case cases[] = {
      {{"0", "--video", media("v.mp4", "j0.mp4"), "--cover", media("cover.jpg")}, "j0_out.mp4"},
      {{"1", "--video", media("v.mp4", "j1.mp4"), "--subtitle1", media("s.srt")}, "j1_out.mp4"},
      {{"2", "--video", media("v.mp4", "j2.mp4"), "--subtitle1", media("s.srt"), "--subtitle2", media("s.srt")},
       "j2_out.mp4"},
      {{"3", "--video", media("v.mkv", "j3.mkv"), "--audio1", media("a.ac3")}, "j3_out.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::ofstream(dir / c.output) << "old";
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--force");
    const CliRun kept = cli(args);
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.err.find("exists; give --overwrite to replace it"), std::string::npos) << kept.err;
    EXPECT_EQ(kept.err.find("--force runs it anyway"), std::string::npos) << kept.err;
    EXPECT_EQ(fs::file_size(dir / c.output), 3u);
    args.back() = "--overwrite";
    const CliRun replaced = cli(args);
    EXPECT_EQ(replaced.status, 0) << replaced.out << replaced.err;
    EXPECT_GT(fs::file_size(dir / c.output), 3u);
    EXPECT_NE(probeText(dir / c.output).find("streams.stream.0"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / (c.output + ".muxbrisk"))) << "the record of the job that made it";
  }
}

// A template that says -n (never overwrite) runs: ffmpeg writes a temporary
// file the program made first, which -n would refuse, so the run leaves -n
// out, and an existing output is refused by the check instead.
TEST_F(CliFfmpeg, ATemplateThatSaysNeverOverwriteRuns) {
  const fs::path folder = dir / "program";
  fs::create_directories(folder);
  const fs::path program = installCli(folder);
  std::string config = core::defaultConfig();
  const size_t at = config.find("attached_pic -y {o}");
  ASSERT_NE(at, std::string::npos);
  config.replace(at, std::string_view("attached_pic -y").size(), "attached_pic -n");
  std::ofstream(folder / "data.ini", std::ios::binary) << config;
  const std::vector<std::string> args = {"run", "0", "--video", media("v.mp4"), "--cover", media("cover.jpg")};
  const CliRun made = runCli(program, args);
  EXPECT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_NE(probeText(dir / "v_out.mp4").find("attached_pic=1"), std::string::npos);
  const CliRun again = runCli(program, args);
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists; give --overwrite to replace it"), std::string::npos) << again.err;
}

TEST_F(CliFfmpeg, RunVerifiesTheOutputAgainstTheCommand) {
  // As intended: the table says so and the exit status is 0.
  const CliRun good = cli({"run", "5", "--video", media("v.mkv", "good.mkv"), "--audio1", media("c.flac"), "--audio2",
                           media("a.ac3"), "--audio2-title", "two words"});
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_NE(good.out.find(reinterpret_cast<const char*>(u8"audio flac eng \"英语（English）\" default")), std::string::npos)
      << good.out;
  EXPECT_NE(good.out.find("audio ac3 chi \"two words\""), std::string::npos) << good.out;
  EXPECT_EQ(good.out.find("DIFFERS"), std::string::npos) << good.out;
  const std::string probed = probeText(dir / "good_out.mkv");
  EXPECT_NE(probed.find("streams.stream.2.tags.title=\"two words\""), std::string::npos) << probed;

  // MKV takes the cover as a plain track, so the output could never be as
  // intended: the check says so before anything runs. Made all the same
  // (--force), the table shows the difference, and an output that is not as
  // intended does not take the output's name.
  const CliRun coverRefused = cli({"run", "0", "--video", media("v.mkv", "cover.mkv"), "--cover", media("cover.jpg")});
  EXPECT_EQ(coverRefused.status, 1) << coverRefused.out;
  EXPECT_NE(coverRefused.out.find("error: video stream 0: MKV keeps no cover picture"), std::string::npos) << coverRefused.out;
  EXPECT_NE(coverRefused.err.find("not run because the check found an error"), std::string::npos) << coverRefused.err;
  const CliRun cover =
      cli({"run", "0", "--video", media("v.mkv", "cover.mkv"), "--cover", media("cover.jpg"), "--force"});
  EXPECT_EQ(cover.status, 1) << cover.out;
  EXPECT_NE(cover.out.find("video mjpeg cover  video mjpeg"), std::string::npos) << cover.out;
  EXPECT_NE(cover.out.find("DIFFERS"), std::string::npos) << cover.out;
  EXPECT_NE(cover.err.find("was not made"), std::string::npos) << cover.err;
  EXPECT_FALSE(fs::exists(dir / "cover_out.mkv"));

  // --output names the output; its folder may hold any name.
  const fs::path chosen = dir / reinterpret_cast<const char*>(u8"其他 é.mkv");
  const CliRun named = cli({"run", "3", "--video", media("v.mkv", "named.mkv"), "--audio1", media("a.ac3"), "-o",
                            chosen.string()});
  EXPECT_EQ(named.status, 0) << named.out << named.err;
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_FALSE(fs::exists(dir / "named_out.mkv"));

  // An error of the check: not run, unless forced; a failed ffmpeg leaves no
  // output behind.
  const std::vector<std::string> args = {"run", "1", "--video", media("v.mkv", "subs.mkv"), "--subtitle1", media("s.srt")};
  const CliRun refused = cli(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not run because the check found an error"), std::string::npos) << refused.err;
  std::vector<std::string> forced = args;
  forced.push_back("--force");
  const CliRun failed = cli(forced);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("ffmpeg failed (its partial output was removed)"), std::string::npos) << failed.err;
  EXPECT_FALSE(fs::exists(dir / "subs_out.mkv"));
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".muxbrisk-part-"), std::string::npos) << entry.path();
}

TEST_F(CliFfmpeg, BatchRunsAFolderOfEpisodesAndReportsTheBrokenOne) {
  const fs::path episodes = dir / "season 1";
  fs::create_directories(episodes);
  for (const char* name : {"e1.mp4", "e2.mp4", "e3.mp4", "e4.mp4"}) fs::copy_file(dir / ".." / "media" / "v.mp4", episodes / name);
  fs::copy_file(dir / ".." / "media" / "broken.mp4", episodes / "e5.mp4");
  for (const char* name : {"e1.eng.srt", "e2.chi.forced.srt", "e3.srt", "e4.chi.srt", "e5.srt"})
    fs::copy_file(dir / ".." / "media" / "s.srt", episodes / name);
  fs::copy_file(dir / ".." / "media" / "a.ac3", episodes / "e4.ac3");  // not taken by a subtitle job

  const CliRun r = cli({"batch", "1", episodes.string(), "--jobs", "2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  struct Want {
    const char* video;
    const char* result;
    const char* language;  // of the subtitle
  };
  for (const Want& w : {Want{"e1", "done", "eng"}, Want{"e2", "done", "chi"}, Want{"e3", "done", "eng"},
                        Want{"e4", "done", "chi"}}) {
    SCOPED_TRACE(w.video);
    EXPECT_NE(r.out.find(std::string(w.video) + ".mp4  " + w.result), std::string::npos) << r.out;
    const std::string probed = probeText(episodes / (std::string(w.video) + "_out.mp4"));
    EXPECT_NE(probed.find("streams.stream.2.codec_name=\"mov_text\""), std::string::npos) << probed;
    EXPECT_NE(probed.find("streams.stream.2.tags.language=\"" + std::string(w.language) + "\""), std::string::npos)
        << probed;
  }
  EXPECT_NE(r.out.find("e5.mp4  check failed    input 0"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(episodes / "e5_out.mp4"));
  EXPECT_NE(r.out.find("5 videos: 4 done or skipped, 1 failed"), std::string::npos) << r.out;

  // Again: the outputs this job made are skipped; one that another made (here
  // replaced by hand) is a conflict; the broken one still fails.
  fs::copy_file(dir / ".." / "media" / "v.mp4", episodes / "e2_out.mp4", fs::copy_options::overwrite_existing);
  const CliRun again = cli({"batch", "1", episodes.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.out.find("e1.mp4  skipped         made by this job"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("e2.mp4  conflict        the output exists and was not made by this job"), std::string::npos)
      << again.out;
  EXPECT_NE(again.out.find("5 videos: 3 done or skipped, 2 failed"), std::string::npos) << again.out;
  // Another job's output is a conflict too.
  const CliRun other = cli({"batch", "2", episodes.string(), "-j1"});
  EXPECT_NE(other.out.find("e1.mp4  conflict"), std::string::npos) << other.out;
  // With --overwrite they are made anew.
  const auto before = fs::last_write_time(episodes / "e1_out.mp4");
  const CliRun overwritten = cli({"batch", "1", episodes.string(), "--overwrite", "-j1"});
  EXPECT_NE(overwritten.out.find("e1.mp4  done"), std::string::npos) << overwritten.out;
  EXPECT_NE(overwritten.out.find("e2.mp4  done"), std::string::npos) << overwritten.out;
  EXPECT_NE(fs::last_write_time(episodes / "e1_out.mp4"), before);
}

}  // namespace
}  // namespace cli::testing
