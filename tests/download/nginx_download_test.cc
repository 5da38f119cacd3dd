// Downloads from a real server: the nginx of the ctest fixture nginx_peer,
// serving files with ranges, with and without a rate limit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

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
