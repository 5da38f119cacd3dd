// Windows: what a run hands ffmpeg when names hold characters the console's
// code page (936 here) cannot, when a path is pasted in quotes, and when two
// runs go at once. A stand-in ffmpeg.exe on the PATH records its arguments
// and which of them name existing files.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/app_fixture.h"
#include "cli/cli_process.h"
#include "platform/batch_file.h"
#include "platform/encoding.h"
#include "platform/environment.h"

namespace app::testing {
namespace {

namespace fs = std::filesystem;

std::string gbk(const fs::path& p) { return platform::wideToGbk(p.wstring()); }
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string gbkOf(const char8_t* s) { return platform::utf8ToGbk(utf8(s)); }

// The lines of a file the stand-in wrote, once it can be read (at most
// 30 s): under load Wine may refuse to open it for a moment after the rename.
std::vector<std::string> recordLines(const fs::path& record) {
  std::vector<std::string> lines;
  for (int i = 0; i < 600 && lines.empty(); ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(record, std::ios::binary);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

struct Recorded {
  std::vector<std::string> args;  // GBK, the program's name first
  std::vector<bool> exists;       // per argument: it names an existing file
};

Recorded recorded(const fs::path& record) {
  Recorded r;
  for (const std::string& line : recordLines(record)) r.args.push_back(platform::utf8ToGbk(line));
  fs::path existsRecord = record;
  existsRecord += ".exists";
  for (const std::string& line : recordLines(existsRecord)) r.exists.push_back(line == "1");
  return r;
}

bool waitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 600 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done();
}

class RunWin32Test : public AppTest {
 protected:
  RunWin32Test() {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    // The build tree's path as Wine shows it.
    std::string recorder = std::string("Z:") + MUXBRISK_ARGV_RECORDER;
    for (char& c : recorder)
      if (c == '/') c = '\\';
    fs::copy_file(recorder, bin / "ffmpeg.exe");
    // Found where the window looks for it before a composed run; the suites'
    // checks ask the scripted prober.
    fs::copy_file(recorder, bin / "ffprobe.exe");
    const char* path = std::getenv("PATH");
    platform::setEnvironment("PATH", gbk(bin) + ";" + (path ? path : ""));
    platform::setEnvironment("MUXBRISK_ARGV_HOLD", "");
    platform::setEnvironment("MUXBRISK_ARGV_MAKE", "");
  }
  void recordTo(const fs::path& record) {
    fs::remove(record);
    platform::setEnvironment("MUXBRISK_ARGV_RECORD", gbk(record));
  }
};

// A Korean, a Spanish and a German name, and a symbol outside the Basic
// Multilingual Plane: picked, dropped, typed and typed in quotes.
TEST_F(RunWin32Test, NamesOutsideTheConsoleCodePageReachTheProgramIntact) {
  struct Case {
    std::string folder, video, audio1, audio2, title;
    bool quoted;  // the second audio path typed in quotes, as Explorer copies it
  };
  const Case cases[] = {
      {gbkOf(u8"영화 폴더"), gbkOf(u8"영화 파일.mkv"), gbkOf(u8"더빙 1.ac3"), gbkOf(u8"Año Nuevo.flac"),
       gbkOf(u8"한국어 더빙"), false},
      {gbkOf(u8"Schön"), gbkOf(u8"Über uns 第1集.mkv"), gbkOf(u8"señal.ac3"), gbkOf(u8"音轨 😀.flac"),
       gbkOf(u8"Größe & 100%"), true},
  };
  const fs::path record = dir / "args.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::gbkToUtf8(c.video));
    const fs::path folder = dir / platform::gbkToWide(c.folder);
    fs::create_directories(folder);
    const std::string base = gbk(folder) + "\\";
    for (const std::string& name : {c.video, c.audio1, c.audio2})
      std::ofstream(folder / platform::gbkToWide(name)) << "x";
    const std::string output = base + c.video.substr(0, c.video.size() - 4) + "_out.mkv";
    recordTo(record);
    session({[&] {
      pick(jobCombo, 5);
      driver.answerFileDialog(base + c.video);
      click(videoPickButton);
      dropFiles(audio1PathEdit, {base + c.audio1});
      type(audio2PathEdit, c.quoted ? "\"" + base + c.audio2 + "\"" : base + c.audio2);
      type(audio1TitleEdit, c.title);
      click(generateButton);
      ASSERT_TRUE(checked(autoCloseCheck));
      click(runButton);
      EXPECT_TRUE(driver.backend().messageBoxes.empty());
    }});
    const Recorded r = recorded(record);
    ASSERT_GE(r.args.size(), 8u) << "the stand-in did not run";
    ASSERT_EQ(r.exists.size(), r.args.size());
    const std::pair<size_t, std::string> inputs[] = {{3, base + c.video}, {5, base + c.audio1}, {7, base + c.audio2}};
    for (const auto& [at, path] : inputs) {
      EXPECT_EQ(platform::gbkToUtf8(r.args[at]), platform::gbkToUtf8(path));
      EXPECT_TRUE(r.exists[at]) << platform::gbkToUtf8(path);
    }
    EXPECT_EQ(platform::gbkToUtf8(r.args.back()), platform::gbkToUtf8(output));
    EXPECT_FALSE(r.exists.back()) << "the output is not made by the stand-in";
    bool titled = false;
    for (const std::string& a : r.args) {
      EXPECT_EQ(a.find('?'), std::string::npos) << platform::gbkToUtf8(a);
      titled = titled || a == "title=" + c.title;
    }
    EXPECT_TRUE(titled) << "the title reaches the program whole";
  }
}

// The second run starts while the first still holds FF.bat: it gets a batch
// file of its own, and each file goes when its run ends.
TEST_F(RunWin32Test, TwoRunsAtOnceEachHaveABatchFileOfTheirOwn) {
  const fs::path first = dir / "first.txt", second = dir / "second.txt", hold = dir / "go on";
  const std::string command = "ffmpeg \"%~f0\" 第一";
  session({[&] {
    showSettings();
    click(autoCloseCheck);
    ASSERT_FALSE(checked(autoCloseCheck));
    recordTo(first);
    platform::setEnvironment("MUXBRISK_ARGV_HOLD", gbk(hold));
    type(commandEdit, command);
    click(runButton);
    const Recorded one = recorded(first);
    ASSERT_EQ(one.args.size(), 3u) << "the first run did not start";
    const std::string firstBatch = *platform::batchFilePath();
    EXPECT_EQ(one.args[1], firstBatch);
    EXPECT_TRUE(one.exists[1]);
    EXPECT_EQ(readFile(platform::gbkToWide(firstBatch)), command + "\r\nPause")
        << "the batch file holds the command as it is, and Pause without auto-close";
    click(autoCloseCheck);

    recordTo(second);
    platform::setEnvironment("MUXBRISK_ARGV_HOLD", "");
    click(runButton);
    const Recorded two = recorded(second);
    ASSERT_EQ(two.args.size(), 3u) << "the second run did not start";
    EXPECT_NE(two.args[1], firstBatch);
    EXPECT_EQ(fs::path(platform::gbkToWide(two.args[1])).filename(), fs::path(platform::batchFileName(2)));
    EXPECT_TRUE(two.exists[1]);
    const fs::path secondBatch = platform::gbkToWide(two.args[1]);
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(secondBatch); })) << "the second run's file goes when it ends";
    EXPECT_TRUE(fs::exists(platform::gbkToWide(firstBatch))) << "the first run still holds its file";

    std::ofstream(hold) << "x";
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(platform::gbkToWide(firstBatch)); }))
        << "the first run's file goes when it ends";

    // With no run left, FF.bat serves again.
    recordTo(first);
    click(runButton);
    const Recorded three = recorded(first);
    ASSERT_EQ(three.args.size(), 3u);
    EXPECT_EQ(three.args[1], firstBatch);
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
  }});
}

// The console program starts ffmpeg itself, without a batch file: the same
// names reach it whole, and a path given in quotes is the path inside them.
TEST_F(RunWin32Test, TheConsoleProgramHandsNamesOutsideTheCodePageToFfmpegIntact) {
  session();  // data.ini beside the program, which the console program reads too
  const fs::path folder = dir / platform::gbkToWide(gbkOf(u8"영화 폴더"));
  fs::create_directories(folder);
  const std::string video = gbk(folder) + "\\" + gbkOf(u8"영화 파일.mkv");
  const std::string audio = gbk(folder) + "\\" + gbkOf(u8"Año señal.ac3");
  for (const std::string& name : {video, audio}) std::ofstream(fs::path(platform::gbkToWide(name))) << "x";
  const fs::path record = dir / "args.txt";
  recordTo(record);
  const auto program = cli::testing::installCli(dir);
  const cli::testing::CliRun run = cli::testing::runCli(
      program, {"run", "3", "--video", platform::gbkToUtf8(video), "--audio1", "\"" + platform::gbkToUtf8(audio) + "\"",
                "--audio1-title", utf8(u8"한국어 더빙"), "--force"});
  const Recorded r = recorded(record);
  ASSERT_GE(r.args.size(), 6u) << "ffmpeg did not run: " << run.err;
  ASSERT_EQ(r.exists.size(), r.args.size());
  // The console program puts its own progress options first: the inputs
  // follow each "-i".
  std::vector<size_t> inputs;
  for (size_t i = 0; i + 1 < r.args.size(); ++i)
    if (r.args[i] == "-i") inputs.push_back(i + 1);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(platform::gbkToUtf8(r.args[inputs[0]]), platform::gbkToUtf8(video));
  EXPECT_TRUE(r.exists[inputs[0]]);
  EXPECT_EQ(platform::gbkToUtf8(r.args[inputs[1]]), platform::gbkToUtf8(audio));
  EXPECT_TRUE(r.exists[inputs[1]]);
  // ffmpeg writes to a temporary name beside the output, which takes the
  // output's name once the result is verified.
  const std::string last = platform::gbkToUtf8(r.args.back());
  const std::string stem = platform::gbkToUtf8(video.substr(0, video.size() - 4) + "_out.muxbrisk-part-");
  EXPECT_EQ(last.substr(0, stem.size()), stem);
  EXPECT_EQ(last.substr(last.size() - 4), ".mkv");
  bool titled = false;
  for (const std::string& a : r.args) {
    EXPECT_EQ(a.find('?'), std::string::npos) << platform::gbkToUtf8(a);
    titled = titled || a == "title=" + gbkOf(u8"한국어 더빙");
  }
  EXPECT_TRUE(titled);
}

// A composed run: the stand-in ffmpeg writes the temporary file it is given
// and a line into the log FFREPORT names, and ends with the code the case
// gives. The window gives the file the output's name only after a success
// that the (scripted) ffprobe finds as meant; after a failure the output is
// as it was, and the window says why, with the stand-in's line.
TEST_F(RunWin32Test, AComposedRunIsVerifiedAndNamedOrLeavesTheOutputAsItWas) {
  const std::string video = gbk(dir / "v.mp4"), cover = gbk(dir / "c.jpg"), output = gbk(dir / "v_out.mp4");
  prober.atHand = true;
  prober.flat[video] =
      "format.format_name=\"mov\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"h264\"\n"
      "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n";
  prober.flat[cover] =
      "format.format_name=\"image2\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n";
  // What ffprobe reads in the finished file: MP4 gives the cover back last.
  prober.flat[output] = prober.flat[video] +
                        "streams.stream.2.codec_type=\"video\"\nstreams.stream.2.codec_name=\"mjpeg\"\n"
                        "streams.stream.2.disposition.attached_pic=1\n";
  struct Case {
    const char* name;
    const char* exitCode;
    bool autoClose;
    bool inWindow;     // the run shows in the progress window, in no console
    std::string made;  // the output's bytes afterwards
  };
  const Case cases[] = {{"success", "0", true, false, "made"},
                        {"failure", "1", false, false, "old"},
                        {"failure", "1", true, false, "old"},
                        {"success in the window", "0", false, true, "made"},
                        {"failure in the window", "1", true, true, "old"}};
  const fs::path record = dir / "args.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.autoClose ? ", auto-close" : ", pause"));
    // The choice is remembered in data.ini: each case starts without it.
    fs::remove(dir / "data.ini");
    writeFile(dir / "v.mp4", "v");
    writeFile(dir / "c.jpg", "c");
    writeFile(fs::path(platform::gbkToWide(output)), "old");
    recordTo(record);
    platform::setEnvironment("MUXBRISK_ARGV_MAKE", c.exitCode);
    session({[&] {
      showSettings();
      if (!c.autoClose) click(autoCloseCheck);
      if (c.inWindow) click(progressInWindowCheck);
      pick(jobCombo, 0);
      dropFiles(videoPathEdit, {video});
      dropFiles(coverPathEdit, {cover});
      click(generateButton);
      auto& boxes = driver.backend().messageBoxes;
      const size_t before = boxes.size();
      driver.answerMessageBox(ui::mb::IdYes);  // replace the output that is there
      click(runButton);
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_EQ(driver.isOpen(kRunProgressWindow), c.inWindow);
      ASSERT_TRUE(waitUntil([&] {
        driver.settle();
        return boxes.size() > before + 1;
      })) << "no message at the run's end";
      EXPECT_FALSE(driver.isOpen(kRunProgressWindow));
      const auto& said = boxes.back().request;
      EXPECT_EQ(said.caption, "----> 运行结束 <----");
      if (c.made == "made") {
        EXPECT_EQ(said.text, "运行成功，ffprobe 检查了输出文件中的流。\r\n输出文件：" + output);
      } else {
        EXPECT_EQ(said.text, "ffmpeg 运行失败（退出码 1）。\r\n输出文件没有生成：" + output +
                                 "\r\n原有的输出文件没有改动。\r\n\r\nffmpeg 最后的输出：\r\nstand-in ffmpeg: exit 1");
      }
    }});
    const Recorded r = recorded(record);
    ASSERT_FALSE(r.args.empty()) << "the stand-in did not run";
    const std::string partial = r.args.back();
    EXPECT_NE(partial.find("v_out.muxbrisk-part-"), std::string::npos) << "ffmpeg writes to a temporary name";
    fs::path reportRecord = record;
    reportRecord += ".ffreport";
    EXPECT_EQ(platform::utf8ToGbk(readFile(reportRecord)), "file='" + partial + ".log':level=32");
    EXPECT_EQ(readFile(fs::path(platform::gbkToWide(output))), c.made);
    EXPECT_FALSE(fs::exists(fs::path(platform::gbkToWide(partial)))) << "the temporary file is gone";
    EXPECT_FALSE(fs::exists(fs::path(platform::gbkToWide(partial + ".log")))) << "so is its log";
  }
}

// The console of a run that ends well closes by itself; the window then
// names the output in a message of its own. A command typed by hand has no
// output the window knows of: its end is not announced.
TEST_F(AppTest, ARunThatEndsWellNamesItsOutput) {
  writeConfig({{"ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}", "copy /b {v} {o}"}});
  const fs::path video = dir / "v.mkv";
  writeFile(video, "video");
  session({[&] {
    pick(jobCombo, 0);
    dropFiles(videoPathEdit, {gbk(video)});
    click(generateButton);
    auto& boxes = driver.backend().messageBoxes;
    click(runButton);
    ASSERT_TRUE(waitUntil([&] {
      driver.settle();
      return !boxes.empty();
    })) << "no message at the run's end";
    EXPECT_EQ(boxes[0].request.text, "命令已运行完毕（退出码 0）。\r\n输出文件：" + gbk(dir / "v_out.mkv"));
    EXPECT_EQ(boxes[0].request.caption, "----> 运行结束 <----");
    EXPECT_EQ(boxes[0].request.flags & 0xF0, ui::mb::IconInformation);

    type(commandEdit, "copy /b " + gbk(video) + " " + gbk(dir / "by-hand.mkv"));
    click(runButton);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(dir / "by-hand.mkv"); }));
    waitForRunEnd();
    for (int i = 0; i < 10; ++i) {
      driver.settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(boxes.size(), 1u);
  }});
  EXPECT_EQ(readFile(dir / "v_out.mkv"), "video");
}

}  // namespace
}  // namespace app::testing
