// The update flow against a loopback server of our own: the version check,
// the reminder, the download window and its labels, the signed manifest's
// check and the replacement run on a stand-in executable with a name of its
// own (so that Taskkill ends nothing else).
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "app/app_fixture.h"
#include "app/update_manifest.h"
#include "app/update_script.h"
#include "app/update_signature.h"
#include "app/update_source.h"
#include "downlib/version.h"
#include "inet/page_fetch.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/support/page_server.h"
#include "text/ascii.h"
#include "tools/sign-update/signing.h"

namespace app::testing {
namespace {

using testsupport::Answer;
using testsupport::PageServer;
namespace fs = std::filesystem;

constexpr bool kWindows = platform::kPathSeparator == '\\';
constexpr Ref kDownloadWindow{kUpdateDownloadWindow, 0};
Ref inDownload(Id c) { return {kUpdateDownloadWindow, c}; }
Ref inReminder(Id c) { return {kUpdateReminderWindow, c}; }

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stand-in executable, made larger than one connection's share so that
// the download is split among five connections (the padding after the image
// is never loaded).
std::string newExecutable() {
  std::string image = fileBytes(MUXBRISK_UPDATE_DUMMY);
  EXPECT_FALSE(image.empty());
  image.append(400000, '\0');
  return image;
}

// What the manifest served beside an update says: by default version 1.1
// for this platform, describing the bytes served.
struct Manifest {
  std::string version = "1.1";
  std::string platform = updateSource().platform;
  std::optional<std::string> describes;  // other bytes than those served
};

class UpdateTest : public AppTest {
 protected:
  UpdateTest() : saved_(updateSource()) {
    exeName = "mbx-upd-" + std::to_string(platform::processId()) + (kWindows ? ".exe" : "");
    keys = signing::newKeyPair();
    updateSource().host = server.host();
    updateSource().publicKey = *publicKeyFromHex(keys.publicHex);
    serveVersion("1.1");
  }
  ~UpdateTest() override { updateSource() = saved_; }

  void serveVersion(const std::string& text) {
    Answer a;
    a.body = text;
    server.answer("/ffmpeg/version.txt", a);
  }
  // Serves `bytes` as the new executable, with range support, and its
  // manifest signed with `secretHex` (none when empty).
  void serveUpdate(const std::string& bytes, const std::string& secretHex, Answer answer = {},
                   const Manifest& manifest = Manifest()) {
    answer.body = bytes;
    answer.ranges = true;
    server.answer(updateSource().executablePath, answer);
    Answer text{Answer::Mode::Reply, "404 Not Found"};
    if (!secretHex.empty()) {
      const std::string body = manifestBody(manifest.version, manifest.platform, manifest.describes.value_or(bytes));
      text = Answer();
      text.body = manifestText(body, *signing::sign(secretHex, body));
    }
    server.answer(updateSource().executablePath + ".manifest", text);
  }

  // Lets the loop run the work that other threads hand it until `done`.
  bool waitUntil(const std::function<bool()>& done, int ms = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      driver.settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool downloadEnded() {
    return waitUntil([] {
      const UpdateState state = globals().updateState;
      return state != UpdateState::Downloading && state != UpdateState::Checking;
    });
  }
  // Waits, without running the loop, until the start-up check has its
  // answer; the reminder it may open is then the loop's next work, and the
  // steps after this one run with it open.
  void awaitVersionCheck() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (versionCheckPending() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(versionCheckPending());
  }
  // From the reminder on: yes, then the download window.
  void acceptReminder() {
    ASSERT_TRUE(driver.isOpen(kUpdateReminderWindow));
    ASSERT_TRUE(driver.click(inReminder(reminder_ids::yesButton)));
  }
  void clickUpdate() { ASSERT_TRUE(driver.click(inDownload(download_ids::updateButton))); }
  // The four labels after one timer tick.
  std::vector<std::string> labels() {
    driver.advance(100);
    using namespace download_ids;
    return {driver.text(inDownload(speedLabel)), driver.text(inDownload(receivedLabel)),
            driver.text(inDownload(sizeLabel)), driver.text(inDownload(percentLabel))};
  }
  int barPosition() { return main_window::api().readInt(inDownload(download_ids::progressBar), rt::processbar::Position); }

  PageServer server;
  signing::KeyPair keys;

 private:
  UpdateSource saved_;
};

// Versions are dotted integers compared component by component; any other
// text is no version and never newer.
TEST(UpdateVersion, ComparesComponentByComponent) {
  const struct {
    const char* running;
    const char* candidate;
    bool newer;
  } cases[] = {
      {"1.9", "1.10", true},   {"1.10", "1.9", false},  {"1.2.9", "1.2.10", true}, {"1.2.10", "1.2.9", false},
      {"1.2", "1.2.0", false}, {"1.2.0", "1.2", false}, {"1.2", "1.2.0.1", true},  {"1.0", "1.0", false},
      {"0", "0.0.1", true},    {"1.0", "1e9", false},   {"1.0", "01.1", false},    {"1.0", "1.01", false},
      {"1.0", " 2", false},    {"1.0", "2 ", false},    {"1e0", "2", false},       {"1.0", "4294967296", false},
      {"1.0", "999999999", true}, {"1.0", "", false},   {"1.0", "2.-1", false},    {"1.0", "2.x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.running) + " -> " + c.candidate);
    EXPECT_EQ(versionIsNewer(c.running, c.candidate), c.newer);
  }
  EXPECT_EQ(parseVersion("1.2.10"), (std::vector<uint32_t>{1, 2, 10}));
  EXPECT_EQ(parseVersion("0"), (std::vector<uint32_t>{0}));
  EXPECT_FALSE(parseVersion("1..2"));
  EXPECT_TRUE(parseVersion(dl::kProductVersion)) << "the build's own version is one";
}

TEST_F(UpdateTest, VersionCheckComparesDottedIntegers) {
  // The running version is the build's, 1.0.
  struct Case {
    const char* note;
    bool reminder;
  };
  const Case cases[] = {
      {"1.1", true},        {"1.0", false},         {"0.9", false},       {"1.0.0", false},
      {"1.0.1", true},      {"1.10", true},         {"1.9", true},        {"2", true},
      {"1.1\r\n", true},    {"\r\n1.1", true},      {"", false},          {"version 2", false},
      {"1.00000005", false}, {"01.1", false},        {"1e9", false},       {"1.1e2", false},
      {"１．１", false},    {"1.1 beta\r\n", false}, {"+2", false},        {"2.", false},
      {".2", false},        {"2..0", false},        {"9999999999", false}, {"0x10", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    serveVersion(c.note);
    bool shown = false;
    std::string label;
    session({[&] { awaitVersionCheck(); },
             [&] {
      EXPECT_EQ(text(main_ids::currentVersionEdit), dl::kProductVersion)
          << "the box shows the build's version";
      shown = driver.isOpen(kUpdateReminderWindow);
      if (!shown) return;
      label = driver.text(inReminder(reminder_ids::versionLabel));
      ASSERT_TRUE(driver.click(inReminder(reminder_ids::noButton)));
    }});
    EXPECT_EQ(shown, c.reminder);
    if (c.reminder) {
      EXPECT_EQ(label, c.note) << "the reminder shows the server's text";
    }
  }
}

TEST_F(UpdateTest, NoCheckWithTheOptionOffAndNoHoldUpWhenTheServerFails) {
  writeConfig({{"update=1", "update=0"}});
  session();
  EXPECT_EQ(server.requestCount("/ffmpeg/version.txt"), 0u);

  writeConfig({});
  Answer silent;
  silent.mode = Answer::Mode::Silent;
  server.answer("/ffmpeg/version.txt", silent);
  bool reminder = true;
  auto start = std::chrono::steady_clock::now();
  session({[&] {
             EXPECT_TRUE(versionCheckPending()) << "the window works while the server is silent";
             type(commandEdit, "x");
           },
           [&] { awaitVersionCheck(); }, [&] { reminder = driver.isOpen(kUpdateReminderWindow); }});
  EXPECT_FALSE(reminder);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(inet::kReceiveTimeoutMs + 20000))
      << "the check waits for the silent server only until the time-out";

  server.stop();  // unreachable
  start = std::chrono::steady_clock::now();
  session({[&] { awaitVersionCheck(); }, [&] { reminder = driver.isOpen(kUpdateReminderWindow); }});
  EXPECT_FALSE(reminder);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20000));
}

// The check's one answer is the reminder's text: a server that falls silent
// after it keeps the reminder neither waiting nor empty.
TEST_F(UpdateTest, TheReminderShowsTheChecksAnswerWithoutAskingAgain) {
  Answer once;
  once.body = "1.2.10";
  server.answer("/ffmpeg/version.txt", once);
  std::string label;
  session({[&] {
             awaitVersionCheck();
             Answer silent;
             silent.mode = Answer::Mode::Silent;
             server.answer("/ffmpeg/version.txt", silent);
           },
           [&] {
             ASSERT_TRUE(driver.isOpen(kUpdateReminderWindow));
             label = driver.text(inReminder(reminder_ids::versionLabel));
             ASSERT_TRUE(driver.click(inReminder(reminder_ids::noButton)));
           }});
  EXPECT_EQ(label, "1.2.10");
  EXPECT_EQ(server.requestCount("/ffmpeg/version.txt"), 1u);
}

// A long note (a version of many parts, or one after blank lines) shows
// whole: the label widens and grows, and the question and the buttons
// move below it, all inside the window.
TEST_F(UpdateTest, TheReminderMakesRoomForALongNote) {
  std::string many = "1", endless = "1";
  for (int i = 1; i < 40; ++i) many += "." + std::to_string(i);
  for (int i = 1; i < 3000; ++i) endless += "." + std::to_string(i);
  const std::string notes[] = {"1.1", "1.10.100.1000", "\r\n\r\n\r\n1.1\r\n", many, endless};
  for (const auto& note : notes) {
    SCOPED_TRACE(note);
    serveVersion(note);
    struct Box {
      int left, top, width, height;
      int bottom() const { return top + height; }
    };
    auto rectOf = [](Id c) {
      const Ref r = c ? inReminder(c) : Ref{kUpdateReminderWindow, 0};
      const auto& a = main_window::api();
      return Box{a.readInt(r, rt::common::Left), a.readInt(r, rt::common::Top), a.readInt(r, rt::common::Width),
                 a.readInt(r, rt::common::Height)};
    };
    Box window{}, label{}, question{}, yes{}, no{};
    std::string shown;
    session({[&] { awaitVersionCheck(); },
             [&] {
               ASSERT_TRUE(driver.isOpen(kUpdateReminderWindow));
               shown = driver.text(inReminder(reminder_ids::versionLabel));
               window = rectOf(0);
               label = rectOf(reminder_ids::versionLabel);
               question = rectOf(reminder_ids::downloadNowLabel);
               yes = rectOf(reminder_ids::yesButton);
               no = rectOf(reminder_ids::noButton);
               ASSERT_TRUE(driver.click(inReminder(reminder_ids::noButton)));
             }});
    EXPECT_EQ(shown, note);
    // Digits and full stops are at most 8 pixels wide, a line 16 high.
    int lines = 0;
    for (size_t at = 0; at <= note.size();) {
      size_t end = note.find('\n', at);
      if (end == std::string::npos) end = note.size();
      const int bytes = static_cast<int>(end - at) - (end > at && note[end - 1] == '\r' ? 1 : 0);
      lines += std::max(1, (bytes * 8 + label.width - 1) / label.width);
      at = end + 1;
    }
    // Up to twenty lines, so that the window stays on the screen.
    EXPECT_GE(label.height, std::min(lines, 20) * 16) << "the label holds every line";
    EXPECT_LE(window.height, 180 + 20 * 16);
    EXPECT_LE(label.left + label.width, window.width);
    EXPECT_LE(window.width, 480);
    EXPECT_GE(question.top, label.bottom() - 10) << "the question stands below the note";
    EXPECT_GE(yes.top, question.top);
    EXPECT_EQ(yes.top, no.top);
    EXPECT_LE(yes.bottom(), window.height);
    EXPECT_EQ(window.height - yes.bottom(), 180 - 132) << "the room below the buttons stays";
  }
}

// The run of the program that the next case starts as a process of its own
// (disabled, so that it runs only there): its version check asks a server
// that never answers, and its window closes when the case creates the file
// it names.
TEST_F(UpdateTest, DISABLED_ProgramRunForTheExitCase) {
  const std::string host = platform::environmentValue("MUXBRISK_TEST_SILENT_HOST").value_or("");
  const std::string closeFile = platform::environmentValue("MUXBRISK_TEST_CLOSE_FILE").value_or("");
  ASSERT_FALSE(host.empty() || closeFile.empty()) << "started by TheProcessEndsPromptlyWhileTheServerIsSilent";
  updateSource().host = host;
  session({[&] {
    EXPECT_TRUE(versionCheckPending());
    for (int i = 0; i < 1200 && !fs::exists(closeFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }});
}

// A server that accepts the check's request and never answers holds neither
// the window nor the end of the process: once the window has closed, the
// process ends at once (the bound is generous, for a busy machine and Wine).
TEST_F(UpdateTest, TheProcessEndsPromptlyWhileTheServerIsSilent) {
  Answer silent;
  silent.mode = Answer::Mode::Silent;
  server.answer("/ffmpeg/version.txt", silent);
  const fs::path closeFile = dir / "close-the-window";
  platform::setEnvironment("MUXBRISK_TEST_SILENT_HOST", server.host());
  platform::setEnvironment("MUXBRISK_TEST_CLOSE_FILE", closeFile.string());
  std::atomic<bool> stop{false}, ended{false};
  platform::ChildResult result;
  std::thread program([&] {
    result = platform::runChild({platform::moduleFileName(), "--gtest_also_run_disabled_tests",
                                 "--gtest_filter=UpdateTest.DISABLED_ProgramRunForTheExitCase"},
                                [](std::string_view) {}, &stop);
    ended = true;
  });
  auto waitFor = [](const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  const bool asked = waitFor([&] { return server.requestCount("/ffmpeg/version.txt") > 0 || ended.load(); },
                             std::chrono::seconds(60));
  platform::setEnvironment("MUXBRISK_TEST_SILENT_HOST", "");
  platform::setEnvironment("MUXBRISK_TEST_CLOSE_FILE", "");
  std::ofstream(closeFile) << "";
  const auto closed = std::chrono::steady_clock::now();
  const bool endedInTime = waitFor([&] { return ended.load(); }, std::chrono::seconds(30));
  const auto took = std::chrono::steady_clock::now() - closed;
  stop = true;
  program.join();
  EXPECT_TRUE(asked && server.requestCount("/ffmpeg/version.txt") > 0) << "the program's check reached the server";
  ASSERT_TRUE(endedInTime) << "the process was still running 30 s after its window closed";
  EXPECT_LT(took, std::chrono::seconds(3)) << "the process ended "
                                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                           << " ms after its window closed";
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 0) << result.errors;
}

TEST_F(UpdateTest, ReminderYesOpensTheDownloadWindowAndNoShowsTheMainWindow) {
  session({[&] { awaitVersionCheck(); },
           [&] {
             ASSERT_TRUE(driver.isOpen(kUpdateReminderWindow));
             EXPECT_EQ(driver.text(inReminder(reminder_ids::newVersionLabel)), "检测到新的版本：");
             EXPECT_EQ(driver.text(inReminder(reminder_ids::versionLabel)), "1.1");
             ASSERT_TRUE(driver.click(inReminder(reminder_ids::yesButton)));
           },
           [&] {
             EXPECT_FALSE(driver.isOpen(kUpdateReminderWindow));
             EXPECT_TRUE(driver.isOpen(kUpdateDownloadWindow));
             // Nothing is downloaded before "更新".
             EXPECT_EQ(server.requestCount(updateSource().executablePath), 0u);
             EXPECT_EQ(labels(), (std::vector<std::string>{"下载速度：0", "已下载：0", "文件大小：0", "下载进度：0%"}));
             EXPECT_EQ(barPosition(), 0);
           }});
  EXPECT_EQ(server.requestCount("/ffmpeg/version.txt"), 1u) << "the reminder shows what the check fetched";

  session({[&] { awaitVersionCheck(); }, [&] { ASSERT_TRUE(driver.click(inReminder(reminder_ids::noButton))); },
           [&] {
             EXPECT_FALSE(driver.isOpen(kUpdateReminderWindow));
             EXPECT_FALSE(driver.isOpen(kUpdateDownloadWindow));
             EXPECT_TRUE(visible(0));
           }});
}

// The whole flow: five connections, an accepted manifest, the replacement in
// the executable's own folder although a pick has moved the current
// directory, the old program ended, the new one started; in a plain folder
// and in one whose path holds blanks, parentheses and per cent signs.
TEST_F(UpdateTest, SignedDownloadReplacesTheProgramAndStartsTheNewOne) {
  const std::string image = newExecutable();
  // Slow enough that the first connection does not read it all alone.
  Answer paced;
  paced.pieceBytes = 16384;
  paced.pieceDelayMs = 10;
  serveUpdate(image, keys.secretHex, paced);
  const fs::path top = dir;
  for (const char* folder : {"plain", "Muxbrisk (x86) 50% of 100%"}) {
    SCOPED_TRACE(folder);
    dir = top / folder;
    fs::create_directories(dir);
    const size_t before = server.requestCount(updateSource().executablePath);
    const fs::path oldExe = dir / exeName;
    fs::copy_file(MUXBRISK_UPDATE_DUMMY, oldExe);
    if (!kWindows) fs::permissions(oldExe, fs::perms::owner_all);
    // The old version runs until the script ends it.
    std::atomic<bool> oldEnded{false};
    std::thread old([&] {
      platform::startProgram("\"" + oldExe.string() + "\" --wait", true, 1);
      oldEnded = true;
    });
    ASSERT_TRUE(waitUntil([&] { return fs::exists(oldExe.string() + ".alive"); }, 30000));

    const fs::path elsewhere = dir / "picked";
    fs::create_directory(elsewhere);
    writeFile(elsewhere / "video.mp4", "x");
    driver.answerFileDialog((elsewhere / "video.mp4").string());
    session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
             [&] {
               click(videoPickButton);
               // A pick leaves the current folder alone; whatever else moves
               // it, the update keeps to the executable's folder.
               fs::current_path(elsewhere);
               ASSERT_EQ(fs::current_path(), elsewhere);
               clickUpdate();
               ASSERT_TRUE(downloadEnded());
               EXPECT_EQ(globals().updateState, UpdateState::Replacing);
             }});
    EXPECT_GE(server.requestCount(updateSource().executablePath), before + 5) << "five connections";
    EXPECT_TRUE(waitUntil([&] { return fs::exists(oldExe.string() + ".started"); }, 30000)) << "the new one runs";
    EXPECT_TRUE(waitUntil([&] { return oldEnded.load(); }, 30000)) << "the old one was ended";
    old.join();
    EXPECT_TRUE(fileBytes(oldExe) == image) << "the download took the executable's name";
    EXPECT_FALSE(fs::exists(dir / "update.exe.tmp"));
    EXPECT_FALSE(fs::exists(dir / "update1.bat")) << "the script deletes itself";
    EXPECT_FALSE(fs::exists(elsewhere / "update.exe.tmp"));
    EXPECT_FALSE(fs::exists(elsewhere / "update1.bat"));
    fs::current_path(top);
  }
}

// Linux: a folder whose name holds '\\' would be another folder to the batch
// interpreter, which takes every '\\' for a separator ("Del" would remove a
// file there). Such a folder is not named in a script: the accepted file
// stays beside the program, the user is told to put it in place, and
// nothing else is touched.
TEST_F(UpdateTest, AFolderTheScriptCannotNameIsNotReplacedThroughIt) {
  if (kWindows) GTEST_SKIP() << "'\\' is the separator itself";
  const std::string image = newExecutable();
  serveUpdate(image, keys.secretHex);
  const fs::path top = dir;
  dir = top / "inst\\sub";
  fs::create_directories(dir);
  fs::create_directories(top / "inst" / "sub");
  const fs::path decoy = top / "inst" / "sub" / exeName;
  writeFile(decoy, "another program");
  writeFile(dir / exeName, "old program");
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             clickUpdate();
             ASSERT_TRUE(downloadEnded());
             ASSERT_FALSE(driver.backend().messageBoxes.empty());
             EXPECT_NE(driver.backend().messageBoxes.back().request.text.find("没有自动替换"), std::string::npos)
                 << driver.backend().messageBoxes.back().request.text;
           }});
  EXPECT_EQ(fileBytes(decoy), "another program");
  EXPECT_EQ(fileBytes(dir / exeName), "old program");
  EXPECT_TRUE(fileBytes(dir / "update.exe.tmp") == image) << "the accepted file stays for the user";
  EXPECT_FALSE(fs::exists(dir / "update1.bat"));
  dir = top;
}

// When update.exe.tmp is there and cannot be removed (here: a folder of that
// name), the engine writes update(1).exe.tmp; that file is the one checked
// and put in place.
TEST_F(UpdateTest, ARenamedDownloadIsTheFileCheckedAndPutInPlace) {
  const std::string image = newExecutable();
  serveUpdate(image, keys.secretHex);
  fs::create_directories(dir / "update.exe.tmp" / "busy");
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             clickUpdate();
             ASSERT_TRUE(downloadEnded());
             EXPECT_EQ(globals().updateState, UpdateState::Replacing);
           }});
  EXPECT_TRUE(waitUntil([&] { return fs::exists((dir / exeName).string() + ".started"); }, 30000));
  EXPECT_TRUE(fileBytes(dir / exeName) == image);
  EXPECT_FALSE(fs::exists(dir / "update(1).exe.tmp")) << "renamed into place";
  EXPECT_TRUE(fs::is_directory(dir / "update.exe.tmp")) << "the obstacle stays as it was";
}

// Anything but a manifest signed by the built-in key, for this platform, of
// a newer version and of exactly the bytes received is refused: the file is
// deleted and nothing runs. Whoever is on the path may serve any version
// note and any older signed build.
TEST_F(UpdateTest, DownloadsTheManifestDoesNotAcceptAreDeletedAndNothingRuns) {
  const std::string image = newExecutable();
  const auto stranger = signing::newKeyPair();
  Answer truncated;
  truncated.cutAfter = image.size() / 2;
  std::string otherBytes = image;
  otherBytes[otherBytes.size() / 3] ^= 1;
  struct Case {
    const char* name;
    std::string secret;
    Answer answer;
    Manifest manifest;
    const char* state;
  };
  const Case cases[] = {
      {"signed with another key", stranger.secretHex, {}, {}, "校验失败"},
      {"no manifest", "", {}, {}, "校验失败"},
      {"cut short", keys.secretHex, truncated, {}, "下载失败"},
      {"an older signed build", keys.secretHex, {}, {"0.9"}, "校验失败"},
      {"the running version again", keys.secretHex, {}, {"1.0"}, "校验失败"},
      {"the running version with a zero more", keys.secretHex, {}, {"1.0.0"}, "校验失败"},
      {"a version in floating-point notation", keys.secretHex, {}, {"1e9"}, "校验失败"},
      {"a version with a leading zero", keys.secretHex, {}, {"01.1"}, "校验失败"},
      {"another platform's build", keys.secretHex, {}, {"1.1", "other-x86_64"}, "校验失败"},
      {"a manifest of other bytes of the same size", keys.secretHex, {}, {"1.1", updateSource().platform, otherBytes},
       "校验失败"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serveUpdate(image, c.secret, c.answer, c.manifest);
    session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
             [&] {
               globals().updateTaskParam->retryCount = 0;
               clickUpdate();
               ASSERT_TRUE(downloadEnded());
               const auto seen = labels();
               EXPECT_EQ(seen[3], c.state);
               EXPECT_EQ(seen[2], "文件大小：" + std::to_string(image.size()));
             }});
    EXPECT_FALSE(fs::exists(dir / "update.exe.tmp"));
    EXPECT_FALSE(fs::exists(dir / "update1.bat"));
  }
}

TEST_F(UpdateTest, TimerShowsTheProgressWhileTheFileArrives) {
  const std::string image = newExecutable();
  Answer slow;
  slow.pieceBytes = 4096;
  slow.pieceDelayMs = 20;
  serveUpdate(image, "", slow);  // unsigned: it is deleted at the end
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             clickUpdate();
             // Some bytes, not all: the labels follow the counters.
             ASSERT_TRUE(waitUntil([&] { return globals().updateDownloader->receivedBytes() > 100000; }));
             const auto during = labels();
             const int64_t received = std::stoll(during[1].substr(std::string("已下载：").size()));
             EXPECT_GT(received, 100000);
             EXPECT_EQ(during[2], "文件大小：" + std::to_string(image.size()));
             const double percent = 100.0 * static_cast<double>(received) / static_cast<double>(image.size());
             EXPECT_EQ(during[3], "下载进度：" + std::to_string(static_cast<int>(percent)) + "%");
             EXPECT_EQ(barPosition(), static_cast<int>(std::lround(percent)));
             ASSERT_TRUE(downloadEnded());
             const auto after = labels();
             EXPECT_EQ(after[0], "下载速度：0");
             EXPECT_EQ(after[1], "已下载：" + std::to_string(image.size()));
             EXPECT_EQ(after[3], "校验失败");
             EXPECT_EQ(barPosition(), 100);
           }});
}

TEST_F(UpdateTest, AnExistingAcceptedDownloadIsUsedAtOnceAndAnyOtherIsFetchedAgain) {
  const std::string image = newExecutable();
  serveUpdate(image, keys.secretHex);
  // Present but not what the manifest describes: deleted, then downloaded.
  writeFile(dir / "update.exe.tmp", "stale");
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             // The script would end nothing and start the stand-in.
             clickUpdate();
             ASSERT_TRUE(downloadEnded());
           }});
  EXPECT_GE(server.requestCount(updateSource().executablePath), 1u);
  EXPECT_TRUE(waitUntil([&] { return fs::exists((dir / exeName).string() + ".started"); }, 30000));

  // Present and accepted: no download, the replacement at once. The
  // stand-in writes its mark just before it ends; until then the system
  // keeps its file from being removed.
  EXPECT_TRUE(waitUntil(
      [&] {
        std::error_code error;
        fs::remove(dir / exeName, error);
        return !error;
      },
      10000));
  fs::remove((dir / exeName).string() + ".started");
  writeFile(dir / "update.exe.tmp", image);
  const size_t before = server.requestCount(updateSource().executablePath);
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             clickUpdate();
             ASSERT_TRUE(downloadEnded());
             EXPECT_EQ(globals().updateState, UpdateState::Replacing);
           }});
  EXPECT_EQ(server.requestCount(updateSource().executablePath), before);
  EXPECT_TRUE(waitUntil([&] { return fs::exists((dir / exeName).string() + ".started"); }, 30000));
}

// The manifest is fetched off the window's thread: while its server says
// nothing the window works, nothing is replaced, and closing the window
// abandons the check at once.
TEST_F(UpdateTest, TheWindowWorksWhileTheManifestServerIsSilent) {
  const std::string image = newExecutable();
  serveUpdate(image, keys.secretHex);
  Answer silent;
  silent.mode = Answer::Mode::Silent;
  server.answer(updateSource().executablePath + ".manifest", silent);
  std::chrono::steady_clock::time_point closed;
  session({[&] { awaitVersionCheck(); }, [&] { acceptReminder(); },
           [&] {
             clickUpdate();
             ASSERT_TRUE(waitUntil([] { return globals().updateState == UpdateState::Checking; }));
             ASSERT_TRUE(waitUntil([&] { return server.requestCount(updateSource().executablePath + ".manifest") > 0; }));
             type(commandEdit, "x");
             EXPECT_EQ(globals().updateState, UpdateState::Checking);
             closed = std::chrono::steady_clock::now();
           }});
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::milliseconds(inet::kReceiveTimeoutMs))
      << "the end waited for the silent server";
  EXPECT_FALSE(fs::exists((dir / exeName).string() + ".started"));
}

TEST(UpdateScript, SevenLinesWithFullPathsQuotedWhereNeeded) {
  struct Case {
    const char* directory;
    const char* exe;
    const char* download;
    char separator;
    const char* script;
  };
  const Case cases[] = {
      {"C:\\Tools", "muxbrisk.exe", "update.exe.tmp", '\\',
       "@echo off\r\nTaskkill /f /im muxbrisk.exe\r\nDel C:\\Tools\\muxbrisk.exe\r\n"
       "ren C:\\Tools\\update.exe.tmp muxbrisk.exe\r\nif EXIST C:\\Tools\\muxbrisk.exe start "
       "C:\\Tools\\muxbrisk.exe\r\nDel %0\r\nExit"},
      {"C:\\Program Files\\工具", "muxbrisk.exe", "update.exe.tmp", '\\',
       "@echo off\r\nTaskkill /f /im muxbrisk.exe\r\nDel \"C:\\Program Files\\工具\\muxbrisk.exe\"\r\n"
       "ren \"C:\\Program Files\\工具\\update.exe.tmp\" muxbrisk.exe\r\nif EXIST \"C:\\Program "
       "Files\\工具\\muxbrisk.exe\" start \"\" \"C:\\Program Files\\工具\\muxbrisk.exe\"\r\nDel %0\r\nExit"},
      {"C:\\100%", "my tool.exe", "update.exe.tmp", '\\',
       "@echo off\r\nTaskkill /f /im \"my tool.exe\"\r\nDel \"C:\\100%%\\my tool.exe\"\r\n"
       "ren C:\\100%%\\update.exe.tmp \"my tool.exe\"\r\nif EXIST \"C:\\100%%\\my tool.exe\" start \"\" "
       "\"C:\\100%%\\my tool.exe\"\r\nDel %0\r\nExit"},
      {"/home/u/bin", "muxbrisk", "update.exe.tmp", '/',
       "@echo off\r\nTaskkill /f /im muxbrisk\r\nDel /home/u/bin/muxbrisk\r\nren /home/u/bin/update.exe.tmp "
       "muxbrisk\r\nif EXIST /home/u/bin/muxbrisk start /home/u/bin/muxbrisk\r\nDel %0\r\nExit"},
      {"C:\\Tools", "muxbrisk.exe", "update(1).exe.tmp", '\\',
       "@echo off\r\nTaskkill /f /im muxbrisk.exe\r\nDel C:\\Tools\\muxbrisk.exe\r\n"
       "ren \"C:\\Tools\\update(1).exe.tmp\" muxbrisk.exe\r\nif EXIST C:\\Tools\\muxbrisk.exe start "
       "C:\\Tools\\muxbrisk.exe\r\nDel %0\r\nExit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(replacementScript(c.directory, c.exe, c.download, c.separator), c.script);
  }
}

TEST(UpdateScript, NamesOnlyPathsThatReachTheirFile) {
  struct Case {
    std::string path;
    char separator;
    bool named;
  };
  const Case cases[] = {
      {"C:\\Program Files (x86)\\工具 100%\\muxbrisk.exe", '\\', true},
      {"/home/u/工具 (1)/muxbrisk", '/', true},
      {"/home/u/\x81\x5C/muxbrisk", '/', true},  // a trail byte 0x5C is no separator
      {"/home/u/a\\..\\b/muxbrisk", '/', false},
      {"/home/u/a\"b/muxbrisk", '/', false},
      {"C:\\a\"b\\muxbrisk.exe", '\\', false},
      {"/home/u/a\r\nDel x/muxbrisk", '/', false},
      {"/home/u/a\x1b[2J/muxbrisk", '/', false},
      {"/home/u/a\x7f/muxbrisk", '/', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(scriptCanName(c.path, c.separator), c.named);
  }
}

// The manifest is read strictly: a signature over every byte before its
// line, the lines in their order, nothing else.
TEST(UpdateManifest, OnlyAnUntouchedSignedManifestIsRead) {
  const auto pair = signing::newKeyPair();
  const std::string key = *publicKeyFromHex(pair.publicHex);
  const std::string file = "MZ new executable";
  auto signedText = [&](const std::string& body) { return manifestText(body, *signing::sign(pair.secretHex, body)); };
  const std::string body = manifestBody("1.1", "windows-x86_64", file);
  const std::string good = signedText(body);
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string signatureHex = good.substr(good.find("signature ") + 10, 128);
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {"good", good, true},
      {"version changed after signing", replaced(good, "version 1.1", "version 9.9"), false},
      {"size changed after signing", replaced(good, "size 17", "size 18"), false},
      {"signature line missing", body, false},
      {"signature in capitals", replaced(good, signatureHex, text::upperAscii(signatureHex)), false},
      {"a line after the signature", good + "extra 1\n", false},
      {"no line end after the signature", good.substr(0, good.size() - 1), false},
      {"CR LF line ends", replaced(good, "\n", "\r\n"), false},
      {"signed, but a line is missing", signedText(replaced(body, "platform windows-x86_64\n", "")), false},
      {"signed, but an extra line", signedText(body + "note hello\n"), false},
      {"signed, but a size that is no number", signedText(replaced(body, "size 17", "size 1e3")), false},
      {"signed, but another format", signedText(replaced(body, "muxbrisk-update 1", "muxbrisk-update 2")), false},
      {"signed, but a CR in a value", signedText(replaced(body, "version 1.1", "version 1.1\r")), false},
      {"empty", "", false},
      {"404 page", "<html>404</html>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto m = verifiedManifest(c.text, key);
    EXPECT_EQ(m.has_value(), c.read);
    if (m) {
      EXPECT_EQ(m->version, "1.1");
      EXPECT_EQ(m->platform, "windows-x86_64");
      EXPECT_EQ(m->size, static_cast<int64_t>(file.size()));
      EXPECT_TRUE(fileMatches(*m, file));
      EXPECT_FALSE(fileMatches(*m, file + "!"));
      EXPECT_FALSE(fileMatches(*m, "MZ new executablf"));
    }
  }
  EXPECT_FALSE(verifiedManifest(good, *publicKeyFromHex(signing::newKeyPair().publicHex))) << "another key";
}

TEST(UpdateSignature, OnlyTheRightKeysSignatureOfTheSameBytesMatches) {
  const auto pair = signing::newKeyPair();
  const auto other = signing::newKeyPair();
  const std::string key = *publicKeyFromHex(pair.publicHex);
  const std::string file = "MZ new executable";
  const std::string good = *signing::sign(pair.secretHex, file);
  std::string flipped = good;
  flipped[10] ^= 1;
  struct Case {
    const char* name;
    std::string bytes, signature, key;
    bool matches;
  };
  const Case cases[] = {
      {"good", file, good, key, true},
      {"file changed", file + "!", good, key, false},
      {"signature changed", file, flipped, key, false},
      {"other key's signature", file, *signing::sign(other.secretHex, file), key, false},
      {"no signature", file, "", key, false},
      {"404 page as signature", file, "<html>404</html>", key, false},
      {"signature too long", file, good + "x", key, false},
      {"no key", file, good, "", false},
      {"all-zero key", file, good, std::string(32, '\0'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signatureMatches(c.bytes, c.signature, c.key), c.matches);
  }
  EXPECT_FALSE(publicKeyFromHex("abc"));
  EXPECT_FALSE(publicKeyFromHex(std::string(64, 'g')));
  EXPECT_EQ(signing::publicKeyOf(pair.secretHex + "\n"), pair.publicHex);
}

}  // namespace
}  // namespace app::testing
