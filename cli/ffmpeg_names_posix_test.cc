// run, check and batch on names in any script under any locale, and Ctrl+C
// in the middle of run and batch, with Debian's ffmpeg.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/config_file.h"
#include "cli/ffmpeg_fixture.h"

extern char** environ;

namespace cli::testing {
namespace {

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The temporary files of runs left in a folder.
std::vector<std::string> partials(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().find(".muxbrisk-part-") != std::string::npos)
      found.push_back(entry.path().filename().string());
  return found;
}

TEST_F(CliFfmpeg, NamesInAnyScriptWorkUnderEveryLocale) {
  // Chinese, blanks, a character outside GBK (é) and one outside the basic
  // plane (🎬), in the folder's name and the files'; a text file beside the
  // videos.
  const fs::path folder = dir / utf8(u8"第1季 é 🎬");
  fs::create_directories(folder);
  const std::string first = utf8(u8"第一集 é 🎬"), second = utf8(u8"第二集");
  fs::copy_file(mediaFolder() / "v.mp4", folder / (first + ".mp4"));
  fs::copy_file(mediaFolder() / "s.srt", folder / (first + ".chi.srt"));
  fs::copy_file(mediaFolder() / "v.mp4", folder / (second + ".mp4"));
  fs::copy_file(mediaFolder() / "s.srt", folder / (second + ".srt"));
  std::ofstream(folder / utf8(u8"说明.txt")) << "notes";

  const std::string video = (folder / (first + ".mp4")).string(), subtitle = (folder / (first + ".chi.srt")).string();
  const fs::path output = folder / (first + "_out.mp4");
  for (const char* lang : {"C.UTF-8", "C", "zh_CN.UTF-8"}) {
    SCOPED_TRACE(lang);
    setenv("LANG", lang, 1);
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    const CliRun check = cli({"check", "1", "--video", video, "--subtitle1", subtitle, "--overwrite"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    const CliRun run = cli({"run", "1", "--video", video, "--subtitle1", subtitle, "--overwrite"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(output.string()), std::string::npos) << run.out;
    EXPECT_NE(probeText(output).find("streams.stream.2.codec_name=\"mov_text\""), std::string::npos);
    const CliRun batch = cli({"batch", "1", folder.string(), "--overwrite"});
    EXPECT_EQ(batch.status, 0) << batch.out << batch.err;
    EXPECT_EQ(resultOf(batch.out, first + ".mp4"), "done") << batch.out;
    EXPECT_EQ(resultOf(batch.out, second + ".mp4"), "done") << batch.out;
    EXPECT_NE(batch.out.find("2 videos: 2 done or skipped, 0 failed"), std::string::npos) << batch.out;
    EXPECT_EQ(batch.err.find("unexpected"), std::string::npos) << batch.err;
    EXPECT_NE(probeText(folder / (second + "_out.mp4")).find("streams.stream.2"), std::string::npos);
    // Run again without --overwrite: the outputs this job made are skipped.
    const CliRun again = cli({"batch", "1", folder.string()});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(resultOf(again.out, first + ".mp4"), "skipped") << again.out;
  }
  unsetenv("LANG");
  EXPECT_TRUE(partials(folder).empty());
}

// muxbrisk-cli started in the background, its output going to files.
class Background {
 public:
  Background(const fs::path& program, const std::vector<std::string>& args, const fs::path& folder)
      : out_(folder / "cli.out"), err_(folder / "cli.err") {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void interrupt() { kill(pid_, SIGINT); }
  void signal(int number) { kill(pid_, number); }
  pid_t pid() const { return pid_; }
  // Its exit status, or -1 when it has not ended within `seconds`.
  int wait(int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  std::string out() const { return readAll(out_); }
  std::string err() const { return readAll(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
};

// True once `ready` holds, checked for at most 30 seconds.
template <typename F>
bool waitUntil(F ready) {
  for (int i = 0; i < 300; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST_F(CliFfmpeg, CtrlCStopsFfmpegAndLeavesNothingHalfWritten) {
  // A copy of the program whose job 3 reads its video at the video's own
  // pace (-re), so that a 30-second video takes 30 seconds.
  const fs::path program = installCli(dir);
  std::string config = core::defaultConfig();
  const std::string from = "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a";
  ASSERT_NE(config.find(from), std::string::npos);
  config.replace(config.find(from), from.size(), "ffmpeg -y -re -i {v} -i {a1} -map 0:v -map 1:a");
  std::ofstream(dir / "data.ini", std::ios::binary) << config;

  // run: stopped while ffmpeg writes; status 130, no output, no partial file.
  const fs::path runs = dir / "run";
  fs::create_directories(runs);
  fs::copy_file(mediaFolder() / "long.mp4", runs / "long.mp4");
  {
    Background run(program, {"run", "3", "--video", (runs / "long.mp4").string(), "--audio1", media("a.ac3")}, runs);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitUntil([&] { return !partials(runs).empty(); })) << run.err();
    run.interrupt();
    EXPECT_EQ(run.wait(30), 130) << run.err();
    EXPECT_NE(run.err().find("interrupted: stopped ffmpeg making '" + (runs / "long_out.mp4").string() +
                             "' and removed its partial file"),
              std::string::npos)
        << run.err();
  }
  EXPECT_TRUE(partials(runs).empty());
  EXPECT_FALSE(fs::exists(runs / "long_out.mp4"));

  // batch, one at a time: the short first video is done, the long second is
  // stopped, the third never starts.
  const fs::path season = dir / "season";
  fs::create_directories(season);
  fs::copy_file(mediaFolder() / "v.mp4", season / "a.mp4");
  fs::copy_file(mediaFolder() / "long.mp4", season / "b.mp4");
  fs::copy_file(mediaFolder() / "long.mp4", season / "c.mp4");
  for (const char* name : {"a.ac3", "b.ac3", "c.ac3"}) fs::copy_file(mediaFolder() / "a.ac3", season / name);
  {
    Background batch(program, {"batch", "3", season.string(), "-j1"}, dir);
    ASSERT_TRUE(batch.started());
    ASSERT_TRUE(waitUntil([&] {
      for (const std::string& p : partials(season))
        if (p.starts_with("b_out")) return true;
      return false;
    })) << batch.err();
    batch.interrupt();
    EXPECT_EQ(batch.wait(30), 130) << batch.err();
    const std::string table = batch.out();
    EXPECT_EQ(resultOf(table, "a.mp4"), "done") << table;
    EXPECT_EQ(resultOf(table, "b.mp4"), "interrupted") << table;
    EXPECT_EQ(resultOf(table, "c.mp4"), "not started") << table;
    EXPECT_NE(table.find("3 videos: 1 done or skipped, 0 failed, 1 interrupted, 1 not started"), std::string::npos)
        << table;
    EXPECT_NE(batch.err().find("interrupted: 1 running ffmpeg stopped"), std::string::npos) << batch.err();
  }
  EXPECT_TRUE(partials(season).empty());
  EXPECT_TRUE(fs::exists(season / "a_out.mp4"));
  EXPECT_FALSE(fs::exists(season / "b_out.mp4"));
  EXPECT_FALSE(fs::exists(season / "c_out.mp4"));
}

// Whether a running process has `text` among its arguments.
bool processWithArgument(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (args.find(text) != std::string::npos) return true;
  }
  return false;
}

// Every way a run is ended from outside: SIGTERM and SIGHUP are told as
// stops with their own status; SIGKILL cannot be caught, but ffmpeg goes
// with the program and the next run in that folder removes what it left.
TEST_F(CliFfmpeg, EveryWayARunEndsIsToldAndCleanedUp) {
  const fs::path program = installCli(dir);
  std::string config = core::defaultConfig();
  const std::string from = "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a";
  ASSERT_NE(config.find(from), std::string::npos);
  config.replace(config.find(from), from.size(), "ffmpeg -y -re -i {v} -i {a1} -map 0:v -map 1:a");
  std::ofstream(dir / "data.ini", std::ios::binary) << config;
  const fs::path runs = dir / "run";
  fs::create_directories(runs);
  fs::copy_file(mediaFolder() / "long.mp4", runs / "long.mp4");
  const std::vector<std::string> args = {"run", "3", "--video", (runs / "long.mp4").string(), "--audio1",
                                         media("a.ac3")};
  struct Case {
    int signal, status;
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
    SCOPED_TRACE(c.signal);
    Background run(program, args, runs);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitUntil([&] { return !partials(runs).empty(); })) << run.err();
    const std::string partial = partials(runs)[0];
    ASSERT_TRUE(waitUntil([&] { return processWithArgument(partial); }));
    run.signal(c.signal);
    EXPECT_EQ(run.wait(30), c.status) << run.err();
    EXPECT_NE(run.err().find("interrupted: stopped ffmpeg"), std::string::npos) << run.err();
    EXPECT_TRUE(partials(runs).empty());
    EXPECT_FALSE(processWithArgument(partial));
  }

  // SIGKILL: ffmpeg is ended with the program (it is not left writing), its
  // partial file stays; the next run names it and removes it, and a file a
  // live run claims is left alone.
  std::string left;
  {
    Background run(program, args, runs);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(waitUntil([&] { return !partials(runs).empty(); })) << run.err();
    left = partials(runs)[0];
    ASSERT_TRUE(waitUntil([&] { return processWithArgument(left); }));
    run.signal(SIGKILL);
    EXPECT_EQ(run.wait(30), -1);  // ended by a signal
  }
  EXPECT_TRUE(waitUntil([&] { return !processWithArgument(left); })) << "ffmpeg outlived the program";
  ASSERT_EQ(partials(runs), std::vector<std::string>{left});
  const CliRun next = runCli(program, {"run", "3", "--video", media("v.mp4"), "--audio1", media("a.ac3"), "-o",
                                       (runs / "short.mp4").string()});
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_NE(next.err.find("removed '" + left + "', left behind by a run that was killed"), std::string::npos)
      << next.err;
  EXPECT_TRUE(partials(runs).empty());

  // batch in a folder where a killed run left a file, and another where a
  // live run is writing: only the first is removed.
  {
    Background live(program, args, runs);
    ASSERT_TRUE(live.started());
    ASSERT_TRUE(waitUntil([&] { return !partials(runs).empty(); })) << live.err();
    const std::string writing = partials(runs)[0];
    std::ofstream(runs / "x_out.muxbrisk-part-0badf00d.mp4") << "left";
    const CliRun batch = runCli(program, {"batch", "3", runs.string(), "--jobs", "1"});
    EXPECT_NE(batch.err.find("removed 'x_out.muxbrisk-part-0badf00d.mp4'"), std::string::npos) << batch.err;
    EXPECT_EQ(batch.err.find(writing), std::string::npos) << batch.err;
    EXPECT_FALSE(fs::exists(runs / "x_out.muxbrisk-part-0badf00d.mp4"));
    live.interrupt();
    EXPECT_EQ(live.wait(30), 130);
  }
  EXPECT_TRUE(partials(runs).empty());
}

// Ctrl+C while ffprobe verifies the finished file: told as a stop (not as a
// file ffprobe cannot read), the unverified file removed. ffprobe is a
// stand-in that waits when asked about a temporary file, as no real one
// can be made to take long enough on demand.
TEST_F(CliFfmpeg, CtrlCWhileVerifyingIsAStop) {
  const fs::path bin = dir / "bin", mark = dir / "verifying";
  fs::create_directories(bin);
  std::ofstream(bin / "ffprobe") << "#!/bin/sh\n"
                                    "for a; do case \"$a\" in *.muxbrisk-part-*) : > '" + mark.string() +
                                        "'; exec sleep 20;; esac; done\n"
                                        "exec /usr/bin/ffprobe \"$@\"\n";
  fs::permissions(bin / "ffprobe", fs::perms::owner_all);
  const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  Background run(program(), {"run", "3", "--video", media("v.mp4"), "--audio1", media("a.ac3")}, dir);
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(waitUntil([&] { return fs::exists(mark); })) << run.err();
  run.interrupt();
  EXPECT_EQ(run.wait(10), 130) << run.err();
  EXPECT_NE(run.err().find("interrupted"), std::string::npos) << run.err();
  EXPECT_EQ(run.err().find("cannot read"), std::string::npos) << run.err();
  EXPECT_FALSE(fs::exists(dir / "v_out.mp4"));
  EXPECT_TRUE(partials(dir).empty());
}

}  // namespace
}  // namespace cli::testing
