#include "cli/get_report.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cli {
namespace {

TEST(GetReport, SizesTimesAndWaitsByTable) {
  struct Case {
    std::string actual, expected;
  };
  const Case cases[] = {
      {humanBytes(0), "0 B"},
      {humanBytes(512), "512 B"},
      {humanBytes(1536), "1.5 KiB"},
      {humanBytes(1073741824.0), "1.0 GiB"},
      {humanSeconds(0.0042), "0.004 s"},
      {humanSeconds(0.25), "0.25 s"},
      {humanSeconds(2.34), "2.3 s"},
      {humanSeconds(75.2), "75 s"},
      {humanWait(10), "10 ms"},
      {humanWait(2000), "2 s"},
      {humanWait(1500), "1.5 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(GetReport, AShownUrlMasksItsPassword) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"ftp://t4:p%40ss%3Aw@host/f", "ftp://t4:******@host/f"},
      {"http://u:pw@[::1]:8080/a@b", "http://u:******@[::1]:8080/a@b"},
      {"http://user@host/f", "http://user@host/f"},
      {"http://host/a:b@c", "http://host/a:b@c"},
      {"host:8080/f", "host:8080/f"},
  };
  for (const auto& c : cases) EXPECT_EQ(shownUrl(c.url), c.shown);
}

TEST(GetReport, TheLinesOfRetriesDownloadsAndSummaries) {
  const struct {
    int64_t waitMs, serverMs;
    const char* line;
  } retries[] = {
      {2000, -1, "retrying 2/5 in 2 s: connection refused"},
      {30000, 30000, "retrying 2/5 in 30 s as the server asked (Retry-After): connection refused"},
      {0, 0, "retrying 2/5 in 0 ms as the server asked (Retry-After): connection refused"},
      {120000, 3600000,
       "retrying 2/5 in 120 s, the most --retry-max-wait allows (the server's Retry-After asked for 3600 s): "
       "connection refused"},
  };
  for (const auto& r : retries) EXPECT_EQ(retryLine(2, 5, r.waitMs, r.serverMs, "connection refused"), r.line);
  EXPECT_EQ(savedLine("big.iso", 1073741824, 2.3), "Saved big.iso (1.0 GiB in 2.3 s, 445.2 MiB/s)");
  EXPECT_EQ(savedLine("empty", 0, 0.0001), "Saved empty (0 B in 0.000 s, -)");
  EXPECT_EQ(summaryLine(2, 1, 3 * 1048576, 2), "3 downloads: 2 saved, 1 failed (3.0 MiB in 2.0 s, 1.5 MiB/s)");
}

// The progress line fits the terminal: the parts that do not fit go from
// the end, never half a part.
TEST(GetReport, TheProgressLineFitsTheTerminal) {
  const struct {
    int64_t received, total;
    double speed;
    int columns;
    const char* expected;
  } cases[] = {
      {512, 1024, 256, 80, "\r 50.0%  256 B/s  512 B of 1.0 KiB  0:00:02 left"},
      {512, 1024, 0, 80, "\r 50.0%  0 B/s  512 B of 1.0 KiB  --:-- left"},
      {2048, -1, 0, 80, "\r0 B/s  2.0 KiB"},
      {512, 1024, 256, 40, "\r 50.0%  256 B/s  512 B of 1.0 KiB"},
      {512, 1024, 256, 34, "\r 50.0%  256 B/s  512 B of 1.0 KiB"},
      {512, 1024, 256, 33, "\r 50.0%  256 B/s"},
      {512, 1024, 256, 5, "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(progressLine(c.received, c.total, c.speed, c.columns), c.expected);
  }
  EXPECT_EQ(severalLine(3, 10, 3 << 20, 2048, 80), "\r3 of 10 done  2.0 KiB/s  3.0 MiB");
  EXPECT_EQ(severalLine(3, 10, 3 << 20, 2048, 20), "\r3 of 10 done");
}

// A server sending steadily in bursts (nginx with a rate limit writes a
// burst, then waits) reads steadily over the window, where the bytes of
// each half second alone jump between 0 and twice the rate.
TEST(GetReport, TheSpeedIsAveragedOverTheLastSeconds) {
  SpeedMeter meter(5);
  EXPECT_EQ(meter.bytesPerSecond(), 0);
  int64_t received = 0;
  double lowest = 1e18, highest = 0;
  for (int tick = 0; tick <= 40; ++tick) {
    // 1 MB/s, arriving as 1 MB once a second.
    if (tick % 2 == 0 && tick > 0) received += 1000000;
    meter.add(tick * 0.5, received);
    if (tick >= 10) {
      lowest = std::min(lowest, meter.bytesPerSecond());
      highest = std::max(highest, meter.bytesPerSecond());
    }
  }
  EXPECT_GE(lowest, 0.85e6);
  EXPECT_LE(highest, 1.15e6);
  // Only the window counts: after a stall the speed falls to 0.
  for (int tick = 41; tick <= 60; ++tick) meter.add(tick * 0.5, received);
  EXPECT_EQ(meter.bytesPerSecond(), 0);
}

}  // namespace
}  // namespace cli
