// Downloads from a scripted server that misbehaves in every way the engine
// must survive: each ends with the source's bytes or with a logged failure.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "downlib/segments.h"
#include "downlib/task_param.h"
#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/scripted_http_server.h"

namespace dltest {
namespace {

using namespace std::chrono_literals;
using testsupport::Ending;
using testsupport::Reply;
using testsupport::Request;
using testsupport::ScriptedHttpServer;
using testsupport::serveSource;

// ---- Sizes and connection counts ----

struct SizeCase {
  const char* name;
  size_t size;
  int connections;
  size_t requests;  // one per planned segment: a small file is one segment
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class SizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeTest, ArrivesWholeInThePlannedSegments) {
  const SizeCase& c = GetParam();
  const std::string source = testsupport::patternBytes(c.size);
  ScriptedHttpServer server;
  server.on("/f.bin", [&](const Request& r) { return serveSource(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = c.connections});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  // An empty file is a whole file too.
  EXPECT_TRUE(run.complete) << run.logText();
  if (c.size == 0) {
    EXPECT_EQ(run.totalSize, 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "f.bin"));
    return;
  }
  EXPECT_EQ(run.totalSize, static_cast<int64_t>(c.size));
  // One connection per planned segment. Every request opens a segment
  // (kEventFirstSegment) or one a finished connection went on with
  // (kEventNextSegment; a connection whose stream reads on into the next
  // segment needs no request for it), or asks for a segment's next piece,
  // of at least kSmallestPiece bytes; no position is asked for twice.
  EXPECT_LE(run.count(dl::kEventFirstSegment), static_cast<int>(c.requests)) << run.logText();
  EXPECT_GE(server.requests().size(), 1u);
  EXPECT_LE(static_cast<int64_t>(server.requests().size()),
            run.count(dl::kEventFirstSegment) + run.count(dl::kEventNextSegment) +
                static_cast<int64_t>(c.size) / dl::kSmallestPiece)
      << run.logText();
  std::set<int64_t> starts;
  for (const auto& r : server.requests()) {
    const int64_t start = r.rangeStart().value_or(0);
    EXPECT_LT(start, static_cast<int64_t>(c.size));
    EXPECT_TRUE(starts.insert(start).second) << "asked twice for " << start;
  }
}

INSTANTIATE_TEST_SUITE_P(
    HttpDownload, SizeTest,
    ::testing::Values(SizeCase{"Empty", 0, 1, 1}, SizeCase{"EmptyWith5", 0, 5, 1},
                      SizeCase{"Bytes4000With5", 4000, 5, 1}, SizeCase{"FirstPieceWith5", 65536, 5, 1},
                      SizeCase{"FirstPieceAndAByteWith5", 65537, 5, 2},
                      SizeCase{"Bytes10000With5", 10000, 5, 1}, SizeCase{"Bytes100000With3", 100000, 3, 3},
                      SizeCase{"Bytes100000With1", 100000, 1, 1}, SizeCase{"Bytes3000000With16", 3000000, 16, 16}),
    [](const auto& info) { return std::string(info.param.name); });

// A segment whose bytes stop coming: every answer that would carry byte
// 4200000 sends the bytes before it, falls silent for two seconds and ends.
// The connections that finish their own segments meanwhile take over the
// stalled segment's tail with requests of their own; whatever the order,
// the file ends whole and no position is asked for twice.
TEST(HttpDownload, FinishedConnectionsTakeOverAStalledSegmentsTail) {
  const int64_t kStallAt = 4200000;
  const std::string source = testsupport::patternBytes(6000000);
  ScriptedHttpServer server;
  server.on("/f.bin", [&](const Request& r) {
    Reply reply = serveSource(r, source);
    const int64_t start = r.rangeStart().value_or(0);
    if (start < kStallAt) {
      reply.cutAfter = static_cast<size_t>(kStallAt - start);
      reply.ending = Ending::stall;
      reply.stall = 2000ms;
    }
    return reply;
  });
  TestDirectory dir;
  const DownloadRun run = runDownload(
      {.url = server.url("/f.bin"), .directory = dir.path(), .connections = 3, .receiveTimeoutMs = 5000});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  std::set<int64_t> starts;
  bool tailTakenOver = false;
  for (const auto& r : server.requests()) {
    const int64_t start = r.rangeStart().value_or(0);
    EXPECT_TRUE(starts.insert(start).second) << "asked twice for " << start;
    tailTakenOver = tailTakenOver || start > kStallAt;
  }
  EXPECT_TRUE(tailTakenOver) << run.logText();
  EXPECT_GE(run.count(dl::kEventNextSegment), 1);
}

// A link where an answer takes long: every request made by a split is
// answered after 3.5 seconds. The first connection reads its half at about
// 2 MB/s and splits the second half's tail; the second connection's stream,
// at about 80 KB/s, reaches that tail before its answer comes and reads on
// into it. That split was not worth its request, and neither is one of the
// smaller tail left when the late answer comes: the connection ends instead
// of asking again, and the file arrives whole. (An HTTP/1.0 server: every
// stream runs to the end of the file, as over connections that are not
// kept, that answers every range to the file's end; a closed piece is never
// overtaken.)
TEST(HttpDownload, AfterASplitIsOvertakenSmallerTailsAreNotSplit) {
  const int64_t kHalf = 400000;
  const std::string source = testsupport::patternBytes(2 * kHalf);
  ScriptedHttpServer server;
  server.on("/f.bin", [&](const Request& r) {
    Reply reply = serveSource(r, source, {.honourRangeEnd = false, .version = "HTTP/1.0"});
    const int64_t start = r.rangeStart().value_or(0);
    reply.pieceBytes = 4096;
    reply.pieceDelay = start == 0 ? 2ms : 50ms;
    if (start != 0 && start != kHalf) std::this_thread::sleep_for(3500ms);
    return reply;
  });
  TestDirectory dir;
  const DownloadRun run = runDownload(
      {.url = server.url("/f.bin"), .directory = dir.path(), .connections = 2, .receiveTimeoutMs = 8000});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  int splits = 0;
  for (const auto& r : server.requests()) {
    const int64_t start = r.rangeStart().value_or(0);
    if (start != 0 && start != kHalf) ++splits;
  }
  EXPECT_EQ(splits, 1) << run.logText();
}

// Positioned requests carry the first answer's validator; without one the
// log says that versions cannot be told apart.
TEST(HttpDownload, PositionedRequestsCarryTheFirstAnswersValidator) {
  const std::string source = testsupport::patternBytes(300000);
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* ifRange;  // nullptr: no If-Range line, and the log says why
  };
  const Case cases[] = {
      {"ETag", {"ETag: \"abc\"", "Last-Modified: Sun, 13 Dec 2026 09:00:00 GMT"}, "\"abc\""},
      {"date only", {"Last-Modified: Sun, 13 Dec 2026 09:00:00 GMT"}, "Sun, 13 Dec 2026 09:00:00 GMT"},
      {"neither", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server;
    server.on("/f.bin", [&](const Request& r) { return serveSource(r, source, {.extraLines = c.lines}); });
    TestDirectory dir;
    const DownloadRun run = runDownload({.url = server.url("/f.bin"), .directory = dir.path(), .connections = 3});
    expectWholeOrFailed(run, dir.path() / "f.bin", source);
    EXPECT_TRUE(run.complete) << run.logText();
    // The first request, from the start, comes before any answer.
    for (const auto& r : server.requests()) {
      if (r.rangeStart().value_or(0) == 0) continue;
      EXPECT_EQ(r.header("If-Range"), c.ifRange ? std::optional<std::string>(c.ifRange) : std::nullopt) << r.raw;
    }
    EXPECT_EQ(run.logged("服务器没有给出ETag或Last-Modified, 各连接取得的是否同一版本无法核对", 2), c.ifRange == nullptr)
        << run.logText();
  }
}

// ---- Misbehaving servers ----

enum class Outcome {
  whole,   // the download must complete
  failed,  // it must fail
  honest,  // either, as long as the rule holds
};

struct FaultCase {
  const char* name;
  size_t size;
  int connections;
  // The answer to the request; source is the file as the first request saw it.
  std::function<Reply(const Request&, const std::string& source)> script;
  Outcome outcome;
  const char* logLine;  // a level-3 line the log must hold, or ""
  int receiveTimeoutMs = 3000;
};

Reply cutFirst(const Request& r, const std::string& source, size_t after, Ending ending,
               std::chrono::milliseconds stall = 0ms) {
  Reply reply = serveSource(r, source);
  if (r.indexOnRoute == 0) {
    reply.cutAfter = after;
    reply.ending = ending;
    reply.stall = stall;
  }
  return reply;
}

constexpr const char* kChangedLine = "服务器上的文件已改变, 不混用两个版本的数据";
constexpr const char* kPastEndLine = "服务器发送的数据超出它声明的结尾, 不能信任这次回应写入的数据";

// The whole source in the chunked coding, in pieces of `piece` bytes, with
// no Content-Length.
Reply chunked(const std::string& s, size_t piece) {
  std::string body;
  for (size_t at = 0; at < s.size(); at += piece) {
    const std::string part = s.substr(at, piece);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    body += size + part + "\r\n";
  }
  body += "0\r\n\r\n";
  return Reply{testsupport::head("200 OK", {"Transfer-Encoding: chunked"}), body};
}

// The first answer stops after 100000 bytes for two seconds, then ends, so
// that the other connections' answers come meanwhile and the first
// connection asks again from its position.
Reply stalledFirst(Reply reply) {
  reply.cutAfter = 100000;
  reply.ending = Ending::stall;
  reply.stall = 2000ms;
  return reply;
}

// A second version of the file, as a server that replaced it would send.
// The server answers each connection on a thread of its own, so the versions
// are made under a lock; a made version never changes or moves.
const std::string& otherVersion(size_t size) {
  static std::mutex mutex;
  static std::map<size_t, std::string> versions;
  std::lock_guard<std::mutex> lock(mutex);
  auto& v = versions[size];
  if (v.empty()) v = testsupport::patternBytes(size, 99);
  return v;
}

const FaultCase kFaults[] = {
    {"DroppedMidBodyOneConnection", 100000, 1,
     [](const Request& r, const std::string& s) { return cutFirst(r, s, 30000, Ending::close); }, Outcome::honest, ""},
    {"DroppedMidBodyOthersTakeItUp", 300000, 3,
     [](const Request& r, const std::string& s) { return cutFirst(r, s, 20000, Ending::close); }, Outcome::whole, ""},
    {"DroppedRightAfterTheHeader", 100000, 1,
     [](const Request& r, const std::string& s) { return cutFirst(r, s, 0, Ending::close); }, Outcome::whole, ""},
    {"ResetMidBody", 100000, 1,
     [](const Request& r, const std::string& s) { return cutFirst(r, s, 30000, Ending::reset); },
     testsupport::resetReachesPeer() ? Outcome::whole : Outcome::honest, ""},
    {"ResetMidBodyOfARange", 300000, 3,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       if (r.rangeStart() && r.indexOnRoute < 3) {
         reply.cutAfter = 5000;
         reply.ending = Ending::reset;
       }
       return reply;
     },
     Outcome::whole, ""},
    {"StallLongerThanTheReceiveTimeout", 100000, 1,
     [](const Request& r, const std::string& s) { return cutFirst(r, s, 30000, Ending::stall, 5000ms); },
     Outcome::whole, "", 800},
    // A first piece answered without the file's size, or refused: the
    // whole file is asked for, as from a server without ranges.
    {"FirstPieceWithoutTheSize", 300000, 3,
     [](const Request& r, const std::string& s) {
       if (r.rangeStart() != 0) return serveSource(r, s);
       return Reply{testsupport::head("206 Partial Content", {"Content-Range: bytes 0-65535/*", "Content-Length: 65536"}),
                    s.substr(0, 65536)};
     },
     Outcome::whole, "服务器不能回答从文件开头的范围请求, 请求整个文件"},
    {"FirstPieceRefused", 300000, 3,
     [](const Request& r, const std::string& s) {
       if (r.rangeStart() != 0) return serveSource(r, s);
       return Reply{testsupport::head("416 Range Not Satisfiable", {"Content-Range: bytes */300000", "Content-Length: 0"}),
                    ""};
     },
     Outcome::whole, "服务器不能回答从文件开头的范围请求, 请求整个文件"},
    {"WholeFileAnsweringRanges", 300000, 3,
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.honourRange = false}); },
     Outcome::whole, ""},
    {"RangeAtTheWrongStart", 300000, 3,
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.contentRangeShift = 1}); },
     Outcome::honest, ""},
    {"RangeBeforeTheStart", 300000, 3,
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.contentRangeShift = -100}); },
     Outcome::honest, ""},
    {"HeaderOverTheLimit", 1000, 1, [](const Request&, const std::string&) { return testsupport::oversizedHeader(4098); },
     Outcome::failed, "HTTP返回头部信息过长"},
    {"HeaderAtTheLimit", 10, 1,
     [](const Request&, const std::string& s) {
       Reply reply = testsupport::oversizedHeader(4097);
       reply.body = s;
       return reply;
     },
     Outcome::honest, ""},
    {"HeaderOneByteAtATime", 50000, 1,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       reply.headOneByteAtATime = true;
       return reply;
     },
     Outcome::whole, ""},
    {"LengthNameInLowercase", 1000, 1,
     [](const Request& r, const std::string& s) { return serveSource(r, s, {.lowercaseLengthName = true}); },
     Outcome::failed, "无法获得文件大小"},
    {"PartialContentToTheFirstRequest", 100000, 1,
     [](const Request&, const std::string& s) {
       return Reply{testsupport::head("206 Partial Content",
                                      {"Content-Range: bytes 0-99999/100000", "Content-Length: 100000"}),
                    s};
     },
     Outcome::honest, ""},
    {"NotFound", 0, 1,
     [](const Request&, const std::string&) {
       return Reply{testsupport::head("404 Not Found", {"Content-Length: 0"}), ""};
     },
     Outcome::failed, "出现错误"},
    {"ChunkedBody", 100000, 1,
     [](const Request&, const std::string& s) {
       std::string body;
       for (size_t at = 0; at < s.size(); at += 4096) {
         const std::string piece = s.substr(at, 4096);
         char size[16];
         std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
         body += size + piece + "\r\n";
       }
       body += "0\r\n\r\n";
       return Reply{testsupport::head("200 OK", {"Content-Length: 100000", "Transfer-Encoding: chunked"}), body};
     },
     Outcome::whole, ""},
    {"ChunkedBodyWithoutALength", 100000, 5,
     [](const Request&, const std::string& s) { return chunked(s, 3000); }, Outcome::whole, ""},
    {"ChunkedBodyWithBytesAfterItsEnd", 1000, 1,
     [](const Request&, const std::string& s) {
       Reply reply = chunked(s, 300);
       reply.body += "MORE";
       return reply;
     },
     Outcome::failed, kPastEndLine},
    {"ChunkedBodyCutShort", 100000, 1,
     [](const Request&, const std::string& s) {
       Reply reply = chunked(s, 3000);
       reply.cutAfter = 50000;
       return reply;
     },
     Outcome::failed, ""},
    {"EmptyChunkedBody", 0, 1, [](const Request&, const std::string& s) { return chunked(s, 100); }, Outcome::whole,
     ""},
    // The file changed between the first answer and the later ones: the
    // first connection stalls and falls back on a request at its position,
    // like the others, and every such request meets the other version.
    {"TwoVersionsOfTheSameSizeWithOtherETags", 300000, 3,
     [](const Request& r, const std::string& s) {
       if (r.indexOnRoute == 0) return stalledFirst(serveSource(r, s, {.extraLines = {"ETag: \"v1\""}}));
       return serveSource(r, otherVersion(s.size()), {.extraLines = {"ETag: \"v2\""}});
     },
     Outcome::failed, kChangedLine},
    {"IfRangeAnsweredWithTheWholeNewVersion", 300000, 3,
     [](const Request& r, const std::string& s) {
       if (r.indexOnRoute == 0) return stalledFirst(serveSource(r, s, {.extraLines = {"ETag: \"v1\""}}));
       return serveSource(r, otherVersion(s.size()), {.honourRange = !r.header("If-Range"), .extraLines = {"ETag: \"v2\""}});
     },
     Outcome::failed, kChangedLine},
    {"TwoVersionsWithOtherDates", 300000, 3,
     [](const Request& r, const std::string& s) {
       if (r.indexOnRoute == 0)
         return stalledFirst(serveSource(r, s, {.extraLines = {"Last-Modified: Sun, 13 Dec 2026 09:00:00 GMT"}}));
       return serveSource(r, otherVersion(s.size()), {.extraLines = {"Last-Modified: Sun, 13 Dec 2026 10:00:00 GMT"}});
     },
     Outcome::failed, kChangedLine},
    {"BytesPastTheContentLength", 100000, 1,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       reply.body += "EXTRA BYTES";
       return reply;
     },
     Outcome::failed, kPastEndLine},
    {"BytesPastTheContentLengthWithTheHeader", 1000, 1,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       reply.body += "X";
       return reply;
     },
     Outcome::failed, kPastEndLine},
    // One byte now and then: the socket never times out, the connection's
    // progress does, on every try.
    {"OneByteDrip", 20000, 1,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       reply.pieceBytes = 1;
       reply.pieceDelay = 300ms;
       return reply;
     },
     Outcome::failed, "接收数据超时", 1000},
    {"LastBytesNeverSent", 100000, 1,
     [](const Request& r, const std::string& s) {
       Reply reply = serveSource(r, s);
       const size_t start = static_cast<size_t>(r.rangeStart().value_or(0));
       reply.cutAfter = start < 99000 ? 99000 - start : 0;
       return reply;
     },
     Outcome::failed, ""},
    {"FileGrowsBetweenRequests", 300000, 3,
     [](const Request& r, const std::string& s) {
       return serveSource(r, r.indexOnRoute == 0 ? s : otherVersion(s.size() + 50000));
     },
     Outcome::honest, ""},
    {"FileShrinksBetweenRequests", 300000, 3,
     [](const Request& r, const std::string& s) {
       return serveSource(r, r.indexOnRoute == 0 ? s : otherVersion(s.size() - 150000));
     },
     Outcome::honest, ""},
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, EndsWholeOrWithALoggedFailure) {
  const FaultCase& c = GetParam();
  const std::string source = testsupport::patternBytes(c.size);
  ScriptedHttpServer server;
  server.on("/f.bin", [&](const Request& r) { return c.script(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/f.bin"),
                                       .directory = dir.path(),
                                       .connections = c.connections,
                                       .receiveTimeoutMs = c.receiveTimeoutMs,
                                       .allowed = 40s});
  expectWholeOrFailed(run, dir.path() / "f.bin", source);
  if (c.outcome == Outcome::whole) {
    EXPECT_TRUE(run.complete) << run.logText();
  }
  if (c.outcome == Outcome::failed) {
    EXPECT_FALSE(run.complete) << run.logText();
  }
  if (*c.logLine) {
    EXPECT_TRUE(run.logged(c.logLine, 3)) << run.logText();
  }
  // Retries are bounded: a handful of requests per connection, not a storm.
  EXPECT_LE(server.requests().size(), static_cast<size_t>(c.connections * 4 + 8));
}

INSTANTIATE_TEST_SUITE_P(HttpFaults, FaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dltest
