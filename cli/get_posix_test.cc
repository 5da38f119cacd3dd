// `muxbrisk-cli get` as a user runs it, stopped from outside: Ctrl+C
// (SIGINT) ends it with status 130 and leaves NAME.part and its record; a
// crash (SIGKILL) leaves them too, with a record at most a second old; then
// `-c` completes the file from there.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/get_options.h"
#include "downlib/resume_record.h"
#include "downlib/settings.h"
#include "platform/files.h"
#include "tests/support/engine_harness.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/range_file_server.h"

extern char** environ;

namespace cli {
namespace {

namespace fs = std::filesystem;

// Starts the console program with standard error into `errors` and
// standard input from `input`; its pid.
pid_t startCli(const std::vector<std::string>& args, const fs::path& errors, const fs::path& input = "/dev/null") {
  std::vector<std::string> argv = {MUXBRISK_CLI, "get"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the program's end, at most a minute: its exit status, or 128
// plus the signal that ended it; -1 when it did not end (it is then killed).
int waitForCli(pid_t pid) {
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

// The bytes the record beside the partial file names, -1 without one.
int64_t recordedBytes(const fs::path& record) {
  const std::optional<std::string> text = platform::readFile(record.string());
  const std::optional<dl::ResumeRecord> parsed = text ? dl::parseResumeRecord(*text) : std::nullopt;
  return parsed ? dl::bytesInRecord(*parsed) : -1;
}

// Whether the record lacks the byte at `position`.
bool missingIn(const dl::ResumeRecord& record, int64_t position) {
  for (const dl::ResumeRecord::Piece& p : record.pieces) {
    if (position >= p.reached && position < p.end) return true;
  }
  return false;
}

TEST(GetStopped, CtrlCOrACrashLeavesThePartialFileAndContinueCompletesIt) {
  struct Case {
    const char* what;
    int signal;
    int status;
  };
  const Case cases[] = {{"Ctrl+C", SIGINT, 130}, {"a crash", SIGKILL, 128 + SIGKILL}};
  constexpr size_t kSize = 8 << 20;
  const std::string body = testsupport::randomBytes(kSize, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::ScratchFolder dir("get-stopped");
    testsupport::RangeFileServer::Options slow;
    slow.chunkDelayMs = 4;
    slow.etag = "\"one\"";
    testsupport::RangeFileServer server(body, slow);
    const std::vector<std::string> args = {"-n", "4", "-d", dir.path().string(), "--retries", "1",
                                           "--retry-wait", "10", server.url("/big.bin")};
    const fs::path errors = dir.path() / "errors.txt";
    const fs::path record = dir.path() / "big.bin.part.muxbrisk";
    const pid_t pid = startCli(args, errors);
    ASSERT_GT(pid, 0);
    // Stopped once the record names a quarter of the file or more.
    for (int i = 0; i < 3000 && recordedBytes(record) < static_cast<int64_t>(kSize / 4); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int64_t before = recordedBytes(record);
    ASSERT_GT(before, 0) << testsupport::readWhole(errors);
    kill(pid, c.signal);
    EXPECT_EQ(waitForCli(pid), c.status);
    EXPECT_TRUE(fs::exists(dir.path() / "big.bin.part"));
    EXPECT_FALSE(fs::exists(dir.path() / "big.bin"));
    const int64_t kept = recordedBytes(record);
    const std::optional<std::string> keptText = platform::readFile(record.string());
    ASSERT_TRUE(keptText.has_value());
    const std::optional<dl::ResumeRecord> keptRecord = dl::parseResumeRecord(*keptText);
    ASSERT_TRUE(keptRecord.has_value());
    const size_t firstRequests = server.requests().size();
    EXPECT_GE(kept, before);
    EXPECT_LT(kept, static_cast<int64_t>(kSize));
    if (c.signal == SIGINT) {
      const std::string said = testsupport::readWhole(errors);
      EXPECT_NE(said.find("big.bin.part"), std::string::npos) << said;
      EXPECT_NE(said.find("muxbrisk-cli get: to continue, run: muxbrisk-cli get "), std::string::npos) << said;
    }
    // The command the program advised (after Ctrl+C), else the same with -c.
    std::vector<std::string> again = {"-c"};
    again.insert(again.end(), args.begin(), args.end());
    if (c.signal == SIGINT) {
      const std::string said = testsupport::readWhole(errors);
      const std::string lead = "to continue, run: muxbrisk-cli get ";
      const size_t from = said.find(lead);
      ASSERT_NE(from, std::string::npos) << said;
      std::istringstream words(said.substr(from + lead.size(), said.find('\n', from) - from - lead.size()));
      again.assign(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
      EXPECT_NE(std::find(again.begin(), again.end(), "-c"), again.end());
    }

    // Still paced, so that what the server sends is what the program
    // reads rather than what the system's socket buffers hold when a
    // connection ends.
    testsupport::RangeFileServer::Options paced;
    paced.chunkDelayMs = 1;
    paced.etag = slow.etag;
    server.change(body, paced);
    const pid_t second = startCli(again, errors);
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitForCli(second), 0) << testsupport::readWhole(errors);
    EXPECT_TRUE(testsupport::readWhole(dir.path() / "big.bin") == body);
    EXPECT_FALSE(fs::exists(dir.path() / "big.bin.part"));
    EXPECT_FALSE(fs::exists(record));
    const std::string said = testsupport::readWhole(errors);
    EXPECT_NE(said.find("continuing"), std::string::npos) << said;
    // After Ctrl+C the last record is exact: only what it lacked was asked
    // for again, and the server sent no more than a receive unit per
    // request besides what a closed connection may have left in the
    // sockets' buffers (the server is paced, so little). After a crash the
    // bytes that came after its last record are fetched again too.
    if (c.signal == SIGINT) {
      const std::vector<std::string> requests = server.requests();
      for (size_t i = firstRequests; i < requests.size(); ++i) {
        const size_t at = requests[i].find("\r\nRange: bytes=");
        ASSERT_NE(at, std::string::npos) << requests[i];
        EXPECT_TRUE(missingIn(*keptRecord, std::stoll(requests[i].substr(at + 15)))) << requests[i];
      }
      EXPECT_LE(server.bodyBytesSent(), static_cast<int64_t>(kSize) + static_cast<int64_t>(requests.size()) *
                                                                          (dl::kReceiveUnit + 64 * 1024));
    }
  }
}

// Ctrl+C while the server has not answered yet: no file was made, so there
// is nothing to continue and no continuing command is advised.
TEST(GetStopped, CtrlCBeforeTheAnswerSaysNothingWasSaved) {
  std::atomic<int> accepted{0};
  testsupport::LoopbackListener silent(0, [&](platform::TcpSocket& s) {
    ++accepted;
    char request[4096];
    // Reads and never answers, until the program has gone (a minute at most).
    for (int i = 0; i < 600; ++i) {
      const int n = testsupport::receiveWithin(s, request, sizeof request, 100);
      if (n == testsupport::kPeerClosed || n == testsupport::kReceiveError) break;
    }
  });
  ASSERT_TRUE(silent.listening());
  const testsupport::ScratchFolder dir("get-silent");
  const fs::path errors = dir.path() / "errors.txt";
  const pid_t pid = startCli({"-n", "3", "-d", dir.path().string(), "--retries", "0",
                              "http://127.0.0.1:" + std::to_string(silent.port()) + "/late.bin"},
                             errors);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 3000 && accepted.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(accepted.load(), 1);
  kill(pid, SIGINT);
  EXPECT_EQ(waitForCli(pid), 130);
  const std::string said = testsupport::readWhole(errors);
  EXPECT_NE(said.find("muxbrisk-cli get: interrupted before the download of http://127.0.0.1:" +
                      std::to_string(silent.port()) + "/late.bin began; nothing was saved\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("to continue"), std::string::npos) << said;
  EXPECT_EQ(said.find("partial file"), std::string::npos) << said;
  for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(e.path().filename(), "errors.txt");
  }
}

// In a shared folder another user may leave NAME.part and its record, whole
// and consistent, holding bytes of their choosing. `-c` continues only a
// partial file that is the user's own and that nobody else may write: here
// one that its group or others may write, or that has a second name. The
// foreign partial is left as it is; a record nobody else should have
// written is not read.
TEST(GetContinue, APartialOrRecordOthersMayWriteIsNotContinued) {
  struct Case {
    const char* what;
    fs::perms partialWrite;  // write bits besides the owner's
    fs::perms recordWrite;
    bool partialLinked;  // a second name for the partial file
    bool partialKept;    // the partial is left alone (another name taken)
  };
  const Case cases[] = {
      {"its group may write the partial", fs::perms::group_write, fs::perms::none, false, true},
      {"others may write the partial", fs::perms::others_write, fs::perms::none, false, true},
      {"the partial has a second name", fs::perms::none, fs::perms::none, true, true},
      {"its group may write the record", fs::perms::none, fs::perms::group_write, false, false},
  };
  constexpr size_t kSize = 64 << 10;
  const std::string body = testsupport::randomBytes(kSize, 21);
  const std::string planted(kSize, 'X');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::ScratchFolder dir("get-foreign");
    testsupport::RangeFileServer::Options o;
    o.etag = "\"one\"";
    testsupport::RangeFileServer server(body, o);
    const std::string url = server.url("/big.bin");
    const fs::path partial = dir.path() / "big.bin.part";
    const fs::path record = dir.path() / "big.bin.part.muxbrisk";
    dl::ResumeRecord whole;
    whole.url = url;
    whole.total = kSize;
    whole.validator = "etag:\"one\"";
    whole.pieces = {{0, static_cast<int64_t>(kSize), static_cast<int64_t>(kSize)}};
    const std::string recordText = dl::formatResumeRecord(whole);
    std::ofstream(partial, std::ios::binary) << planted;
    std::ofstream(record, std::ios::binary) << recordText;
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(partial, owner | c.partialWrite);
    fs::permissions(record, owner | c.recordWrite);
    if (c.partialLinked) fs::create_hard_link(partial, dir.path() / "elsewhere");
    const fs::path errors = dir.path() / "errors.txt";
    const pid_t pid = startCli({"-c", "-d", dir.path().string(), "--retries", "0", url}, errors);
    ASSERT_GT(pid, 0);
    const std::string said = [&] {
      const int status = waitForCli(pid);
      const std::string text = testsupport::readWhole(errors);
      EXPECT_EQ(status, 0) << text;
      return text;
    }();
    EXPECT_EQ(said.find("continuing"), std::string::npos) << said;
    int withBody = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.path())) {
      if (e.path() == partial || e.path() == errors || e.path() == dir.path() / "elsewhere") continue;
      const std::string bytes = testsupport::readWhole(e.path());
      EXPECT_EQ(bytes.find("XXXXXXXX"), std::string::npos) << e.path() << " holds the planted bytes";
      withBody += bytes == body;
    }
    EXPECT_EQ(withBody, 1) << said;
    if (c.partialKept) {
      EXPECT_TRUE(testsupport::readWhole(partial) == planted) << "the foreign partial is left alone";
    } else {
      EXPECT_TRUE(testsupport::readWhole(dir.path() / "big.bin") == body) << said;
    }
  }
}

// "-i -" reads the URLs from standard input, skipping comments and blank
// lines; a URL without a scheme is http://.
TEST(GetInput, UrlsFromStandardInput) {
  const testsupport::ScratchFolder dir("get-stdin");
  const std::string body = testsupport::randomBytes(30000, 31);
  testsupport::RangeFileServer server(body, {});
  const std::string bare = server.url("/b.bin").substr(std::string("http://").size());
  const fs::path list = dir.path() / "list.txt";
  std::ofstream(list) << "# two files\n\n" << server.url("/a.bin") << "\n  " << bare << "  \n";
  const fs::path errors = dir.path() / "errors.txt";
  const pid_t pid = startCli({"-d", dir.path().string(), "-i", "-"}, errors, list);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(waitForCli(pid), 0) << testsupport::readWhole(errors);
  EXPECT_TRUE(testsupport::readWhole(dir.path() / "a.bin") == body);
  EXPECT_TRUE(testsupport::readWhole(dir.path() / "b.bin") == body);
}

// A .netrc others may read is refused with a message, as curl refuses it;
// the owner's alone is read.
TEST(GetNetrc, AFileOthersMayReadIsRefused) {
  const testsupport::ScratchFolder dir("netrc-mode");
  const fs::path netrc = dir.path() / "netrc";
  std::ofstream(netrc) << "machine h.example login u password p\n";
  const struct {
    mode_t mode;
    bool taken;
  } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(netrc.c_str(), c.mode), 0);
    std::string error;
    const auto request = readGetRequest({"--netrc-file", netrc.string(), "http://h.example/f"}, error);
    EXPECT_EQ(request.has_value(), c.taken) << error;
    if (!c.taken) {
      EXPECT_NE(error.find("may be read by others"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace cli
