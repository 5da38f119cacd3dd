// Continuing a download end to end: a task stopped (or cut off by its
// server) leaves NAME.part and its record; a task asked to resume fetches
// only the missing bytes when the server still has the same file, and
// otherwise says why and starts over.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "downlib/resume_record.h"
#include "downlib/settings.h"
#include "downlib/task_param.h"
#include "platform/files.h"
#include "tests/support/engine_harness.h"
#include "tests/support/ftp_server.h"
#include "tests/support/range_file_server.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

using testsupport::RangeFileServer;
using testsupport::readWhole;
using testsupport::ScriptedFtpServer;
using testsupport::TaskRecorder;

constexpr int kConnections = 4;
constexpr size_t kSize = 3 << 20;

class ResumeTest : public testsupport::EngineSuite {
 protected:
  ResumeTest() : EngineSuite("resume") {}

  TaskParam param(const std::string& url, bool resume) {
    TaskParam p = testsupport::engineTask(url, dir_.path(), kConnections, recorder_);
    p.retryCount = 0;
    p.retryWaitMs = 50;
    p.resume = resume;
    return p;
  }

  // Runs a task until about half the file has arrived, then stops it and
  // waits for its end.
  void stopAtHalf(const TaskParam& p, int64_t size) {
    TaskRecorder recorder;
    Download download;
    ASSERT_TRUE(download.startTask(testsupport::reportingTo(recorder, p)));
    for (int i = 0; i < 3000 && download.receivedBytes() < size / 2 && download.hasTask(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    download.stopTask();
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 0);
  }

  fs::path file(const std::string& name) const { return dir_.path() / name; }

  std::optional<ResumeRecord> record(const std::string& name) const {
    const std::optional<std::string> text = platform::readFile(file(name + ".part.muxbrisk").string());
    return text ? parseResumeRecord(*text) : std::nullopt;
  }
};

// What a paced server may have handed to the system for a connection that
// the client then closed, besides the client's own receive unit.
constexpr int64_t kInFlight = 64 * 1024;

// Whether the record lacks the byte at `position`.
bool missingIn(const ResumeRecord& record, int64_t position) {
  for (const ResumeRecord::Piece& p : record.pieces) {
    if (position >= p.reached && position < p.end) return true;
  }
  return false;
}

// The ranged requests of a server's log, by their first position.
std::vector<int64_t> rangeStarts(const std::vector<std::string>& requests) {
  std::vector<int64_t> starts;
  for (const std::string& r : requests) {
    const size_t at = r.find("\r\nRange: bytes=");
    starts.push_back(at == std::string::npos ? -1 : std::stoll(r.substr(at + 15)));
  }
  return starts;
}

TEST_F(ResumeTest, StoppedAtHalfThenContinuedFetchesEachByteOnce) {
  const std::string body = testsupport::randomBytes(kSize, 7);
  RangeFileServer::Options o;
  o.chunkDelayMs = 1;
  o.etag = "\"v1\"";
  RangeFileServer server(body, o);
  const std::string url = server.url("/dir/a.bin");
  stopAtHalf(param(url, false), kSize);
  ASSERT_TRUE(fs::exists(file("a.bin.part")));
  EXPECT_FALSE(fs::exists(file("a.bin")));
  EXPECT_EQ(fs::file_size(file("a.bin.part")), kSize);
  const std::optional<ResumeRecord> saved = record("a.bin");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->url, url);
  EXPECT_EQ(saved->validator, "etag:\"v1\"");
  const int64_t present = bytesInRecord(*saved);
  EXPECT_GT(present, 0);
  EXPECT_LT(present, static_cast<int64_t>(kSize));
  // Every byte the record names is in the partial file.
  const std::string partial = readWhole(file("a.bin.part"));
  for (const ResumeRecord::Piece& piece : saved->pieces) {
    EXPECT_TRUE(partial.compare(piece.start, piece.reached - piece.start, body, piece.start,
                                piece.reached - piece.start) == 0)
        << piece.start;
  }
  const size_t firstRequests = server.requests().size();

  ASSERT_TRUE(run(param(url, true))) << recorder_.dump();
  EXPECT_TRUE(readWhole(file("a.bin")) == body);
  EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"a.bin"});
  EXPECT_EQ(recorder_.resumedBytes, present);
  EXPECT_EQ(recorder_.resumeRefusal, 0);
  const std::vector<std::string> requests = server.requests();
  ASSERT_GT(requests.size(), firstRequests);
  const std::string& resumed = requests[firstRequests];
  EXPECT_EQ(rangeStarts({resumed})[0], firstMissingPosition(*saved));
  EXPECT_NE(resumed.find("\r\nIf-Range: \"v1\"\r\n"), std::string::npos) << resumed;
  // The continuing run asks only for bytes the partial file lacks.
  const std::vector<std::string> second(requests.begin() + static_cast<std::ptrdiff_t>(firstRequests), requests.end());
  for (int64_t start : rangeStarts(second)) EXPECT_TRUE(missingIn(*saved, start)) << start;
  // Beyond the file itself the server sent no more than one receive unit
  // per request of both runs, and what a connection the client closed may
  // have left in the sockets' buffers (the server is paced, so little).
  const int64_t waste = server.bodyBytesSent() - static_cast<int64_t>(kSize);
  EXPECT_LE(waste, static_cast<int64_t>(requests.size()) * (kReceiveUnit + kInFlight))
      << "sent " << server.bodyBytesSent() << " over " << requests.size() << " requests";
}

// The record on the disk keeps the address without its user name and
// password, and the same address with them continues from it.
TEST_F(ResumeTest, TheRecordKeepsNoLoginAndTheAddressWithOneContinues) {
  const std::string body = testsupport::randomBytes(kSize, 17);
  RangeFileServer::Options o;
  o.chunkDelayMs = 1;
  o.etag = "\"v1\"";
  RangeFileServer server(body, o);
  const std::string plain = server.url("/l.bin");
  const std::string url = "http://someone:secret@" + plain.substr(std::string_view("http://").size());
  stopAtHalf(param(url, false), kSize);
  const std::string text = readWhole(file("l.bin.part.muxbrisk"));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  EXPECT_EQ(text.find("someone"), std::string::npos) << text;
  ASSERT_TRUE(record("l.bin"));
  EXPECT_EQ(record("l.bin")->url, plain);
  o.chunkDelayMs = 0;
  server.change(body, o);
  ASSERT_TRUE(run(param(url, true))) << recorder_.dump();
  EXPECT_TRUE(readWhole(file("l.bin")) == body);
  EXPECT_GT(recorder_.resumedBytes, 0);
}

// When the server's file is not the recorded one, or it cannot continue,
// the task says why and starts over in place of the partial file.
TEST_F(ResumeTest, ADifferentFileOrAServerWithoutRangesStartsOverAndSaysWhy) {
  struct Case {
    const char* what;
    size_t newSize;
    std::string newEtag;
    bool ignoreRanges;
    bool dropRecord;
    ResumeRefusal expected;
  };
  const Case cases[] = {
      {"the ETag changed", kSize, "\"v2\"", false, false, ResumeRefusal::etagChanged},
      {"the size changed", kSize + 5000, "\"v1\"", false, false, ResumeRefusal::sizeChanged},
      {"no ranges", kSize, "\"v1\"", true, false, ResumeRefusal::noRanges},
      {"the record gone", kSize, "\"v1\"", false, true, ResumeRefusal::partialWithoutRecord},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.clear();
    const std::string first = testsupport::randomBytes(kSize, 1);
    RangeFileServer::Options o;
    o.chunkDelayMs = 1;
    o.etag = "\"v1\"";
    RangeFileServer server(first, o);
    const std::string url = server.url("/b.bin");
    stopAtHalf(param(url, false), kSize);
    ASSERT_TRUE(fs::exists(file("b.bin.part")));
    if (c.dropRecord) fs::remove(file("b.bin.part.muxbrisk"));
    const std::string second = c.newSize == kSize && c.newEtag == o.etag ? first : testsupport::randomBytes(c.newSize, 2);
    o.chunkDelayMs = 0;
    o.etag = c.newEtag;
    o.ignoreRanges = c.ignoreRanges;
    server.change(second, o);

    TaskRecorder recorder;
    Download download;
    ASSERT_TRUE(download.startTask(testsupport::reportingTo(recorder, param(url, true))));
    ASSERT_TRUE(recorder.waitForEnd());
    EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
    EXPECT_EQ(recorder.resumeRefusal, static_cast<int64_t>(c.expected));
    EXPECT_EQ(recorder.resumedBytes, -1);
    EXPECT_TRUE(recorder.logged(std::string(resumeRefusalText(static_cast<int64_t>(c.expected)))));
    EXPECT_TRUE(readWhole(file("b.bin")) == second);
    EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"b.bin"});
  }
}

// A server that breaks every transfer leaves the partial file and its
// record; once it serves again, the task continues from the record.
TEST_F(ResumeTest, AfterTheServerDiedMidTransferTheRecordCarriesOn) {
  const std::string body = testsupport::randomBytes(kSize, 3);
  RangeFileServer::Options o;
  o.etag = "\"v1\"";
  o.cutAfter = 300000;
  RangeFileServer server(body, o);
  const std::string url = server.url("/c.bin");
  EXPECT_FALSE(run(param(url, false)));
  ASSERT_TRUE(fs::exists(file("c.bin.part")));
  EXPECT_FALSE(fs::exists(file("c.bin")));
  const std::optional<ResumeRecord> saved = record("c.bin");
  ASSERT_TRUE(saved.has_value());
  const int64_t present = bytesInRecord(*saved);
  EXPECT_GT(present, 0);

  o.cutAfter.reset();
  server.change(body, o);
  TaskRecorder recorder;
  Download download;
  ASSERT_TRUE(download.startTask(testsupport::reportingTo(recorder, param(url, true))));
  ASSERT_TRUE(recorder.waitForEnd());
  EXPECT_EQ(recorder.endComplete, 1) << recorder.dump();
  EXPECT_EQ(recorder.resumedBytes, present);
  EXPECT_TRUE(readWhole(file("c.bin")) == body);
  EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"c.bin"});
}

// Without resume a partial file is another download's: it is neither used
// nor touched, and the new download takes the next free name.
TEST_F(ResumeTest, WithoutResumeAPartialFileIsLeftAloneAndANewNameTaken) {
  const std::string body = testsupport::randomBytes(kSize, 4);
  RangeFileServer::Options o;
  o.chunkDelayMs = 1;
  o.etag = "\"v1\"";
  RangeFileServer server(body, o);
  const std::string url = server.url("/d.tar.gz");
  stopAtHalf(param(url, false), kSize);
  const std::string partial = readWhole(file("d.tar.gz.part"));
  const std::string recordText = readWhole(file("d.tar.gz.part.muxbrisk"));
  ASSERT_FALSE(recordText.empty());
  o.chunkDelayMs = 0;
  server.change(body, o);
  ASSERT_TRUE(run(param(url, false))) << recorder_.dump();
  EXPECT_TRUE(readWhole(file("d(1).tar.gz")) == body);
  EXPECT_TRUE(readWhole(file("d.tar.gz.part")) == partial);
  EXPECT_EQ(readWhole(file("d.tar.gz.part.muxbrisk")), recordText);
  EXPECT_EQ(dir_.fileNames(),
            (std::vector<std::string>{"d(1).tar.gz", "d.tar.gz.part", "d.tar.gz.part.muxbrisk"}));
}

// The final name never replaces a file that appeared while the download
// ran: the whole file takes the next free name.
TEST_F(ResumeTest, AFileThatAppearedUnderTheFinalNameIsKept) {
  const std::string body = testsupport::randomBytes(kSize, 5);
  RangeFileServer::Options o;
  o.chunkDelayMs = 1;
  RangeFileServer server(body, o);
  const std::string url = server.url("/e.bin");
  stopAtHalf(param(url, false), kSize);
  platform::writeFile(file("e.bin").string(), std::vector<std::string_view>{"someone else's"});
  ASSERT_TRUE(run(param(url, true))) << recorder_.dump();
  EXPECT_EQ(readWhole(file("e.bin")), "someone else's");
  EXPECT_TRUE(readWhole(file("e(1).bin")) == body);
  EXPECT_EQ(dir_.fileNames(), (std::vector<std::string>{"e(1).bin", "e.bin"}));
}

// The record is replaced, never written through a link of its name: the
// file a link points to is left as it was.
TEST_F(ResumeTest, ARecordThatIsALinkIsReplacedNotFollowed) {
  const std::string body = testsupport::randomBytes(kSize, 9);
  RangeFileServer::Options o;
  o.chunkDelayMs = 1;
  o.etag = "\"v1\"";
  RangeFileServer server(body, o);
  const std::string url = server.url("/h.bin");
  stopAtHalf(param(url, false), kSize);
  const std::string recordText = readWhole(file("h.bin.part.muxbrisk"));
  ASSERT_FALSE(recordText.empty());
  fs::rename(file("h.bin.part.muxbrisk"), file("victim.txt"));
  std::error_code error;
  fs::create_symlink(file("victim.txt"), file("h.bin.part.muxbrisk"), error);
  if (error) GTEST_SKIP() << "no symbolic links here";
  // Slow enough for the record to be written again (once a second) with
  // more bytes than before.
  o.chunkDelayMs = 20;
  server.change(body, o);
  ASSERT_TRUE(run(param(url, true))) << recorder_.dump();
  EXPECT_TRUE(readWhole(file("h.bin")) == body);
  EXPECT_EQ(readWhole(file("victim.txt")), recordText);
  EXPECT_EQ(dir_.fileNames(), (std::vector<std::string>{"h.bin", "victim.txt"}));
}

TEST_F(ResumeTest, FtpContinuesFromTheRecordWithRest) {
  const std::string body = testsupport::randomBytes(kSize, 6);
  ScriptedFtpServer::Options o;
  o.chunkDelayMs = 2;
  o.mdtmReply = "213 20240101120000";
  auto server = std::make_unique<ScriptedFtpServer>(body, o);
  const std::string url = server->url("/pub/f.bin");
  stopAtHalf(param(url, false), kSize);
  const std::optional<ResumeRecord> saved = record("f.bin");
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->validator, "mdtm:20240101120000");
  const int64_t from = firstMissingPosition(*saved);
  ASSERT_GT(from, 0);
  ASSERT_TRUE(run(param(url, true))) << recorder_.dump();
  EXPECT_TRUE(readWhole(file("f.bin")) == body);
  EXPECT_EQ(recorder_.resumedBytes, bytesInRecord(*saved));
  const std::vector<std::string> commands = server->commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "REST " + std::to_string(from)), commands.end());
  // A retrieval cannot be told where to end: a connection that closes its
  // data connection at its segment's end may leave the server's pieces in
  // flight besides its own receive unit.
  const int64_t waste = server->bytesSent() - static_cast<int64_t>(kSize);
  EXPECT_LE(waste, server->count("RETR") * (kReceiveUnit + kInFlight)) << "sent " << server->bytesSent();
}

TEST_F(ResumeTest, FtpStartsOverWhenTheDateChanged) {
  const std::string body = testsupport::randomBytes(kSize, 8);
  ScriptedFtpServer::Options o;
  o.chunkDelayMs = 2;
  o.mdtmReply = "213 20240101120000";
  std::string url;
  {
    ScriptedFtpServer server(body, o);
    url = server.url("/g.bin");
    stopAtHalf(param(url, false), kSize);
  }
  ASSERT_TRUE(record("g.bin").has_value());
  // The same port is not ours to ask for again: the record's address is
  // rewritten to the new server's, as if it had come back there.
  o.chunkDelayMs = 0;
  o.mdtmReply = "213 20250101120000";
  ScriptedFtpServer server(body, o);
  ResumeRecord moved = *record("g.bin");
  moved.url = server.url("/g.bin");
  ASSERT_TRUE(platform::writeFile(file("g.bin.part.muxbrisk").string(),
                                  std::vector<std::string_view>{formatResumeRecord(moved)}));
  ASSERT_TRUE(run(param(moved.url, true))) << recorder_.dump();
  EXPECT_EQ(recorder_.resumeRefusal, static_cast<int64_t>(ResumeRefusal::dateChanged));
  EXPECT_TRUE(readWhole(file("g.bin")) == body);
  EXPECT_EQ(dir_.fileNames(), std::vector<std::string>{"g.bin"});
}

}  // namespace
}  // namespace dl
