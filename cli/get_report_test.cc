#include "cli/get_report.h"

#include <gtest/gtest.h>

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

TEST(GetReport, TheLinesOfRetriesDownloadsAndSummaries) {
  EXPECT_EQ(retryLine(2, 5, 2000, "connection refused"), "retrying 2/5 in 2 s: connection refused");
  EXPECT_EQ(savedLine("big.iso", 1073741824, 2.3), "Saved big.iso (1.0 GiB in 2.3 s, 445.2 MiB/s)");
  EXPECT_EQ(savedLine("empty", 0, 0.0001), "Saved empty (0 B in 0.000 s, -)");
  EXPECT_EQ(summaryLine(2, 1, 3 * 1048576, 2), "3 downloads: 2 saved, 1 failed (3.0 MiB in 2.0 s, 1.5 MiB/s)");
  EXPECT_EQ(progressLine(512, 1024, 256), "\r 50.0%  256 B/s  512 B of 1.0 KiB  0:00:02 left   ");
  EXPECT_EQ(progressLine(2048, -1, 0), "\r0 B/s  2.0 KiB   ");
}

}  // namespace
}  // namespace cli
