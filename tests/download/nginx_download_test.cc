// Downloads from a real server: the nginx of the ctest fixture nginx_peer,
// serving files with ranges, with and without a rate limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <thread>
#include <fstream>
#include <functional>

#include "downlib/resume_record.h"
#include "platform/files.h"
#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "tests/support/nginx_peer.h"

namespace dltest {
namespace {

using namespace std::chrono_literals;

struct NginxCase {
  const char* name;
  const char* target;  // "/limited/..." is served at 1 MiB/s per connection
  const char* file;    // in the peer's www folder
  int connections;
  int speedLimit;  // the engine's own limit, bytes per second; 0 for none
};

void PrintTo(const NginxCase& c, std::ostream* os) { *os << c.name; }

class NginxTest : public ::testing::TestWithParam<NginxCase> {};

TEST_P(NginxTest, ArrivesByteIdentical) {
  const NginxCase& c = GetParam();
  const auto peer = testsupport::nginxPeer();
  ASSERT_TRUE(peer) << "no nginx peer: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile(c.file));
  ASSERT_GT(source.size(), 0u);
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = peer->url(c.target),
                                       .directory = dir.path(),
                                       .connections = c.connections,
                                       .speedLimit = c.speedLimit,
                                       // Each case needs a few seconds at most,
                                       // the limited ones included.
                                       .allowed = 30s});
  expectWholeOrFailed(run, dir.path() / c.file, source);
  EXPECT_TRUE(run.complete) << run.logText();
  EXPECT_EQ(run.totalSize, static_cast<int64_t>(source.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Nginx, NginxTest,
    ::testing::Values(NginxCase{"OneConnection", "/pattern-3m.bin", "pattern-3m.bin", 1, 0},
                      NginxCase{"FiveConnections", "/pattern-3m.bin", "pattern-3m.bin", 5, 0},
                      NginxCase{"SixteenConnections", "/pattern-3m.bin", "pattern-3m.bin", 16, 0},
                      NginxCase{"SmallFileFiveConnections", "/pattern-100000.bin", "pattern-100000.bin", 5, 0},
                      NginxCase{"ServerLimitOneConnection", "/limited/pattern-100000.bin", "pattern-100000.bin", 1, 0},
                      NginxCase{"ServerLimitFiveConnections", "/limited/pattern-3m.bin", "pattern-3m.bin", 5, 0},
                      NginxCase{"ServerLimitSixteenConnections", "/limited/pattern-3m.bin", "pattern-3m.bin", 16, 0},
                      NginxCase{"EngineLimitOneConnection", "/pattern-3m.bin", "pattern-3m.bin", 1, 2000000},
                      NginxCase{"EngineLimitFiveConnections", "/pattern-3m.bin", "pattern-3m.bin", 5, 2000000}),
    [](const auto& info) { return std::string(info.param.name); });

using Accesses = std::vector<testsupport::NginxPeer::Access>;

// The requests of `query` that nginx has logged once `done` holds for them,
// or after ten seconds. nginx logs a request when its answer is out or its
// connection closed: one the engine gave up or stopped, a moment later.
Accesses accessesOnce(const testsupport::NginxPeer& peer, const std::string& query,
                      const std::function<bool(const Accesses&)>& done) {
  Accesses requests = peer.accesses(query);
  for (const auto until = std::chrono::steady_clock::now() + 10s;
       !done(requests) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    requests = peer.accesses(query);
  }
  return requests;
}

// Connections kept with a real server. The first answer (no Range) comes at
// 100 KiB/s: the other connections finish their own pieces first and go on
// with the tails of the first one's, each over the connection it has. Every
// request, the first too, asks for a closed range, and fewer connections
// than requests carry the download.
TEST(NginxKeepAlive, PiecesGoOverTheConnectionsTheTaskHas) {
  const auto peer = testsupport::nginxPeer();
  ASSERT_TRUE(peer) << "no nginx peer: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  // A query of this run's own picks its lines out of the shared log.
  const std::string tag =
      "?kept=" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  for (const int connections : {3, 5}) {
    SCOPED_TRACE(connections);
    TestDirectory dir;
    const std::string query = tag + "-" + std::to_string(connections);
    const DownloadRun run = runDownload({.url = peer->url("/first-slow/pattern-3m.bin" + query),
                                         .directory = dir.path(),
                                         .connections = connections,
                                         .allowed = 60s});
    expectWholeOrFailed(run, dir.path() / "pattern-3m.bin", source);
    EXPECT_TRUE(run.complete) << run.logText();
    // The slow first request, given up by the engine at the end, may be
    // logged a moment after the download finished.
    const auto fromTheStart = [](const auto& a) { return a.range.starts_with("bytes=0-"); };
    const Accesses requests = accessesOnce(*peer, query, [&](const Accesses& r) {
      return std::any_of(r.begin(), r.end(), fromTheStart);
    });
    ASSERT_GE(requests.size(), 2u);
    std::set<long> used;
    int first = 0;
    for (const auto& r : requests) {
      used.insert(r.connection);
      if (fromTheStart(r)) ++first;
      EXPECT_EQ(r.status, 206);
      // "bytes=N-M": a closed range inside the file.
      const size_t dash = r.range.find('-');
      ASSERT_NE(dash, std::string::npos) << r.range;
      ASSERT_LT(dash + 1, r.range.size()) << r.range << " is open-ended";
      EXPECT_LT(std::stoll(r.range.substr(dash + 1)), static_cast<long long>(source.size()));
    }
    EXPECT_EQ(first, 1);
    EXPECT_LT(used.size(), requests.size()) << "no connection carried a second request\n" << run.logText();
    // Every connection carries its pieces to the end: none is opened
    // beyond the count.
    EXPECT_LE(static_cast<int>(used.size()), connections) << run.logText();
  }
}

// A download stopped halfway is continued from its record without a byte
// the partial file has: the first request asks for a piece from the first
// missing byte, no further than the bytes the file has again (so that its
// connection can carry another request), and every request is a closed
// range of missing bytes.
TEST(NginxKeepAlive, AContinuedDownloadAsksOnlyForTheMissingBytes) {
  const auto peer = testsupport::nginxPeer();
  ASSERT_TRUE(peer) << "no nginx peer: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  const std::string query =
      "?continued=" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  // nginx lets each connection send its first second's worth at once, so
  // one connection at 1 MiB/s: the stop halfway comes some 1.5 s before
  // the end, however slowly this machine takes it.
  const std::string url = peer->url("/limited/pattern-3m.bin" + query);
  TestDirectory dir;
  const DownloadRun first = runDownload({.url = url,
                                         .directory = dir.path(),
                                         .connections = 1,
                                         .allowed = 60s,
                                         .stopAfterBytes = static_cast<int64_t>(source.size() / 2)});
  ASSERT_TRUE(first.ended) << first.logText();
  ASSERT_FALSE(first.complete) << first.logText();
  const std::optional<std::string> text = platform::readFile((dir.path() / "pattern-3m.bin.part.muxbrisk").string());
  ASSERT_TRUE(text);
  const std::optional<dl::ResumeRecord> record = dl::parseResumeRecord(*text);
  ASSERT_TRUE(record);
  ASSERT_LT(dl::bytesInRecord(*record), static_cast<int64_t>(source.size()));
  const size_t before = accessesOnce(*peer, query, [](const Accesses& r) { return !r.empty(); }).size();

  const DownloadRun second =
      runDownload({.url = url, .directory = dir.path(), .connections = 5, .allowed = 60s, .resume = true});
  expectWholeOrFailed(second, dir.path() / "pattern-3m.bin", source);
  ASSERT_TRUE(second.complete) << second.logText();
  const int64_t from = dl::firstMissingPosition(*record);
  const Accesses all = accessesOnce(*peer, query, [&](const Accesses& r) {
    return std::any_of(r.begin() + static_cast<std::ptrdiff_t>(std::min(before, r.size())), r.end(),
                       [&](const auto& a) { return a.range.starts_with("bytes=" + std::to_string(from) + "-"); });
  });
  ASSERT_GT(all.size(), before);
  bool sawFirst = false;
  for (size_t i = before; i < all.size(); ++i) {
    const std::string& range = all[i].range;
    SCOPED_TRACE(range);
    EXPECT_EQ(all[i].status, 206);
    ASSERT_TRUE(range.starts_with("bytes="));
    const size_t dash = range.find('-');
    ASSERT_NE(dash, std::string::npos);
    ASSERT_LT(dash + 1, range.size()) << "open-ended";
    const int64_t start = std::stoll(range.substr(6, dash - 6));
    const int64_t last = std::stoll(range.substr(dash + 1));
    // Every byte asked for is one the partial file lacked.
    for (const dl::ResumeRecord::Piece& p : record->pieces) {
      EXPECT_FALSE(start < p.reached && last >= p.start) << "asks for bytes the file has";
    }
    sawFirst = sawFirst || (start == from && last < dl::firstMissingEnd(*record));
  }
  EXPECT_TRUE(sawFirst) << "no closed request from " << from << "\n" << second.logText();
}

// The file over 2 GiB is zeros with a few marks (nginx_peer.sh): its copy is
// checked in one pass, without reading the source.
TEST(Nginx, FileOverTwoGibibytesArrivesWhole) {
  const auto peer = testsupport::nginxPeer();
  ASSERT_TRUE(peer) << "no nginx peer: run through ctest (fixture nginx_peer)";
  std::ifstream marksFile(peer->servedFile("sparse-2g.marks"));
  std::vector<int64_t> marks;
  for (int64_t at; marksFile >> at;) marks.push_back(at);
  ASSERT_FALSE(marks.empty());
  const int64_t size = static_cast<int64_t>(std::filesystem::file_size(peer->servedFile("sparse-2g.bin")));
  ASSERT_GT(size, int64_t{1} << 31);

  TestDirectory dir;
  const DownloadRun run = runDownload(
      {.url = peer->url("/sparse-2g.bin"), .directory = dir.path(), .connections = 5, .allowed = 300s});
  ASSERT_TRUE(run.ended) << run.logText();
  ASSERT_TRUE(run.complete) << run.logText();
  EXPECT_EQ(run.totalSize, size);
  EXPECT_EQ(run.endValue, size);
  const auto copy = dir.path() / "sparse-2g.bin";
  ASSERT_EQ(static_cast<int64_t>(std::filesystem::file_size(copy)), size);

  std::ifstream in(copy, std::ios::binary);
  std::vector<char> block(1 << 20);
  std::vector<char> want;
  int64_t at = 0;
  int64_t wrongBlocks = 0;
  while (at < size) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), size - at));
    in.read(block.data(), static_cast<std::streamsize>(n));
    ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(n)) << "short read at " << at;
    want.assign(n, '\0');
    for (int64_t m : marks) {
      char text[32];
      std::snprintf(text, sizeof text, "MARK%012lld", static_cast<long long>(m));
      for (int64_t i = 0; i < 16; ++i)
        if (m + i >= at && m + i < at + static_cast<int64_t>(n)) want[static_cast<size_t>(m + i - at)] = text[i];
    }
    if (std::memcmp(block.data(), want.data(), n) != 0 && ++wrongBlocks <= 5) ADD_FAILURE() << "the block at " << at << " differs";
    at += static_cast<int64_t>(n);
  }
  EXPECT_EQ(wrongBlocks, 0);
}

}  // namespace
}  // namespace dltest
