// Kept connections: pieces asked for as closed ranges over connections that
// stay open, and the old way (open-ended ranges, "Connection: close", a
// connection per piece) for servers that do not keep connections. The
// scripted server keeps its connections as HTTP/1.1 servers do and counts
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "tests/support/scripted_http_server.h"

namespace dltest {
namespace {

using namespace std::chrono_literals;
using testsupport::Reply;
using testsupport::Request;
using testsupport::ScriptedHttpServer;
using testsupport::serveSource;
using testsupport::SourceOptions;

constexpr size_t kSize = 600000;
constexpr int kConnections = 3;

// The first answer (no Range) comes slowly, so the other connections finish
// their own pieces and go on with the tails of the first one's.
Reply slowFirst(const Request& r, Reply reply) {
  if (r.rangeStart().value_or(0) == 0) {
    reply.pieceBytes = 16384;
    reply.pieceDelay = 15ms;
  }
  return reply;
}

bool closesAfter(const Request& r) { return r.raw.find("\r\nConnection: close\r\n") != std::string::npos; }

// The requests of each connection the server accepted.
std::map<int, std::vector<Request>> byConnection(const std::vector<Request>& requests) {
  std::map<int, std::vector<Request>> out;
  for (const auto& r : requests) out[r.connection].push_back(r);
  return out;
}

TEST(KeptConnections, PiecesGoOverConnectionsThatStayOpen) {
  const std::string source = testsupport::patternBytes(kSize);
  ScriptedHttpServer server;
  server.keepConnections(true);
  server.on("/f.bin", [&](const Request& r) { return slowFirst(r, serveSource(r, source)); });
  TestDirectory dir;
  const DownloadRun run =
      runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = kConnections});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  for (size_t i = 1; i < requests.size(); ++i) {
    SCOPED_TRACE(requests[i].raw);
    ASSERT_TRUE(requests[i].rangeLast().has_value()) << "a closed range";
    EXPECT_LT(*requests[i].rangeLast(), static_cast<int64_t>(kSize));
    EXPECT_FALSE(closesAfter(requests[i]));
  }
  // Some connection carried more than one piece, so fewer connections than
  // requests were accepted.
  EXPECT_LT(server.connectionsAccepted(), static_cast<int>(requests.size())) << run.logText();
  size_t most = 0;
  for (const auto& [connection, carried] : byConnection(requests)) most = std::max(most, carried.size());
  EXPECT_GE(most, 2u);
  for (const auto& line : run.log) {
    EXPECT_EQ(line.text.find("服务器不支持在保持的连接上分段下载"), std::string::npos) << line.text;
  }
}

// Each connection asks for its segment in closed pieces, the next one
// before the answer to the current one has ended, so that answers follow
// each other without a pause. Pieces never overlap, and no answer is cut
// short: the two connections carry every piece.
TEST(KeptConnections, TheNextPieceIsAskedForBeforeTheAnswerEnds) {
  const size_t size = 4 << 20;
  const std::string source = testsupport::patternBytes(size, 7);
  ScriptedHttpServer server;
  server.keepConnections(true);
  server.on("/f.bin", [&](const Request& r) {
    Reply reply = serveSource(r, source);
    reply.pieceBytes = 64 << 10;
    reply.pieceDelay = 2ms;
    return reply;
  });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = 2});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  std::map<int64_t, int64_t> pieces;  // first byte -> last byte, of the closed ranges
  int sentAhead = 0;
  for (const auto& r : server.requests()) {
    sentAhead += r.sentAhead ? 1 : 0;
    if (!r.rangeStart()) continue;
    ASSERT_TRUE(r.rangeLast().has_value()) << r.raw;
    EXPECT_TRUE(pieces.emplace(*r.rangeStart(), *r.rangeLast()).second) << r.raw;
  }
  EXPECT_GE(sentAhead, 1) << run.logText();
  int64_t lastEnd = -1;
  for (const auto& [first, last] : pieces) {
    EXPECT_GT(first, lastEnd) << "pieces overlap at " << first;
    lastEnd = last;
  }
  EXPECT_EQ(server.connectionsAccepted(), 2) << run.logText();
}

// A server that keeps connections but leaves a request sent ahead
// unanswered (here for six seconds): the piece is asked again on a new
// connection once the answer has been awaited for a few seconds, well
// within the receive time-out, and nothing more is sent ahead.
TEST(KeptConnections, ARequestSentAheadLeftUnansweredIsAskedAgain) {
  const size_t size = 4 << 20;
  const std::string source = testsupport::patternBytes(size, 9);
  ScriptedHttpServer server;
  server.keepConnections(true);
  server.on("/f.bin", [&](const Request& r) {
    if (r.sentAhead) std::this_thread::sleep_for(6s);
    Reply reply = serveSource(r, source);
    reply.pieceBytes = 64 << 10;
    reply.pieceDelay = 2ms;
    return reply;
  });
  TestDirectory dir;
  const DownloadRun run = runDownload(
      {.url = server.url("/f.bin"), .directory = dir.path(), .connections = 2, .receiveTimeoutMs = 20000});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  EXPECT_TRUE(run.logged("服务器在3秒内没有回答提前发出的请求, 以后每个请求等上一个回应结束再发", 2)) << run.logText();
}

// Bytes after an answer on a connection that carries a request asked ahead:
// they come before the next answer's status line, or turn into a line of
// its header, and the answer before them is not trusted with the file.
TEST(KeptConnections, BytesBeforeAnAnswerAskedAheadDistrustTheOneBefore) {
  for (const std::string extra : {"junk", "HTTP/1.1 206 Partial Content\r\n"}) {
    SCOPED_TRACE(extra);
    const size_t size = 4 << 20;
    const std::string source = testsupport::patternBytes(size, 9);
    ScriptedHttpServer server;
    server.keepConnections(true);
    std::mutex mutex;
    std::map<int, int> answered;  // answers per connection
    server.on("/f.bin", [&](const Request& r) {
      Reply reply = serveSource(r, source);
      reply.pieceBytes = 64 << 10;
      reply.pieceDelay = 2ms;
      std::lock_guard lock(mutex);
      // The second answer on a connection is the first after which a
      // request is asked ahead.
      if (++answered[r.connection] == 2 && r.rangeStart()) reply.body += extra;
      return reply;
    });
    TestDirectory dir;
    const DownloadRun run = runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = 2});
    expectWholeOrFailed(run, dir.path() / "f.bin", source);
    EXPECT_FALSE(run.complete) << run.logText();
    EXPECT_TRUE(run.logged("服务器在上一个回应的结尾之后还发送了数据, 不能信任它写入的数据", 3)) << run.logText();
    // A request was asked ahead, after an answer with bytes past its end.
    const auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const Request& r) { return r.sentAhead; }));
  }
}

// A server that answers as if it kept its connections (HTTP/1.1, a length,
// no "Connection: close") but closes each after its answer: the engine
// finds the kept connection closed before it asks over it, and opens
// another at once, without a retry or an error line.
TEST(KeptConnections, AConnectionTheServerClosedMeanwhileIsReplacedAtOnce) {
  const std::string source = testsupport::patternBytes(kSize, 3);
  ScriptedHttpServer server;  // one answer per connection
  server.on("/f.bin", [&](const Request& r) { return slowFirst(r, serveSource(r, source)); });
  TestDirectory dir;
  const DownloadRun run =
      runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = kConnections});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  EXPECT_EQ(run.count(dl::kEventRetry), 0) << run.logText();
  EXPECT_EQ(run.count(dl::kEventConnectionFailed), 0) << run.logText();
  const auto requests = server.requests();
  EXPECT_GT(requests.size(), static_cast<size_t>(kConnections)) << "pieces after the first ones";
  EXPECT_EQ(server.connectionsAccepted(), static_cast<int>(requests.size()));
  for (const auto& line : run.log) {
    if (line.level == 3) {
      EXPECT_NE(line.text.find("no version"), std::string::npos) << line.text;
    }
  }
}

// A server that does not keep connections, or does not answer closed
// ranges as asked: once the task has seen it, every piece goes over a new
// connection with an open-ended range and "Connection: close", and the file
// arrives whole. A server that sends bytes past an answer's end on a kept
// connection is not trusted with the file.
struct FallbackCase {
  const char* name;
  std::function<Reply(const Request&, const std::string&)> answer;
  bool complete;
  const char* logLine;   // level 2; "" for none
  int closedRangesAtMost;  // requests with a closed range
  size_t requestsAtMost = 100;
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class FallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackTest, EndsAsTheServerAllows) {
  const FallbackCase& c = GetParam();
  const std::string source = testsupport::patternBytes(kSize, 5);
  ScriptedHttpServer server;
  server.keepConnections(true);
  server.on("/f.bin", [&](const Request& r) { return slowFirst(r, c.answer(r, source)); });
  TestDirectory dir;
  const DownloadRun run =
      runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = kConnections});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_EQ(run.complete, c.complete) << run.logText();
  if (*c.logLine) {
    EXPECT_TRUE(run.logged(c.logLine, 2)) << run.logText();
  }
  const auto requests = server.requests();
  int closedRanges = 0;
  for (const auto& r : requests) {
    if (!r.rangeStart()) continue;
    if (r.rangeLast()) {
      ++closedRanges;
      EXPECT_FALSE(closesAfter(r)) << r.raw;
    } else {
      EXPECT_TRUE(closesAfter(r)) << r.raw;
    }
  }
  EXPECT_LE(closedRanges, c.closedRangesAtMost) << run.logText();
  EXPECT_LE(requests.size(), c.requestsAtMost) << run.logText();
  // A connection that carried an open-ended range carried nothing else.
  for (const auto& [connection, carried] : byConnection(requests)) {
    for (const auto& r : carried) {
      if (r.rangeStart() && !r.rangeLast()) {
        EXPECT_EQ(carried.size(), 1u) << r.raw;
      }
    }
  }
}

const FallbackCase kFallbacks[] = {
    // The first answer says HTTP/1.0: no closed range is asked for after
    // the first piece.
    {"Http10",
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.version = "HTTP/1.0"}); }, true,
     "服务器不支持在保持的连接上分段下载 (HTTP/1.0), 以后每段用一个新连接", 1},
    // Every answer closes: the pieces asked for before the first such
    // answer came are the only closed ranges.
    {"ConnectionClose",
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.extraLines = {"Connection: close"}}); },
     true, "服务器不支持在保持的连接上分段下载 (Connection: close), 以后每段用一个新连接", kConnections - 1},
    // A closed range answered up to the end of the file: read as an
    // open-ended answer.
    {"ClosedRangeAnsweredToTheEnd",
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.honourRangeEnd = false}); }, true,
     "服务器不支持在保持的连接上分段下载 (Content-Range), 以后每段用一个新连接", kConnections - 1},
    // No ranges at all: the first connection brings the whole file, and
    // no other request is made.
    {"RangesIgnored",
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.honourRange = false}); }, true,
     "服务器不支持分段下载, 用一个连接下载整个文件", 1, 1},
    // Bytes after a 206's body, on a connection kept for the next request.
    {"BytesAfterTheBody",
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       if (r.rangeStart()) reply.body += "HTTP/1.1 206 Partial Content\r\n";
       return reply;
     },
     false, "", 100},
};

INSTANTIATE_TEST_SUITE_P(KeptConnections, FallbackTest, ::testing::ValuesIn(kFallbacks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dltest
