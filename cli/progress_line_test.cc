/*
 * Checks batchProgressLine against fixed cases: for each fraction, count, interrupt flag and
 * terminal width, the line must be exactly one character narrower than the terminal, padded with
 * spaces, and it must drop the bar and then cut the text when the width is too small.
 */
#include <gtest/gtest.h>

#include <string>

#include "cli/ffmpeg_run.h"

namespace cli {
namespace {

TEST(BatchProgressLine, FitsTheTerminalAndSaysWhatIsTrue) {
  struct Case {
    double fraction;
    int finished, failed, total;
    bool interrupted;
    int columns;
    const char* line;  // without the padding
  } cases[] = {
      {0.5, 5, 0, 10, false, 80, "[###############...............] 50%  5/10 finished, 0 failed"},
      {0.5, 5, 1, 10, false, 50, "[#########........] 50%  5/10 finished, 1 failed"},
      {0.3, 3, 0, 10, true, 50, "3/10 finished, 0 failed, interrupted"},
      {0.3, 3, 0, 10, true, 70, "[#######.................] 30%  3/10 finished, 0 failed, interrupted"},
      {1.0, 10, 0, 10, false, 30, "10/10 finished, 0 failed"},
      {0.2, 2, 0, 10, false, 12, "2/10 finish"},
  };
  for (const Case& c : cases) {
    const std::string line = batchProgressLine(c.fraction, c.finished, c.failed, c.total, c.interrupted, c.columns);
    SCOPED_TRACE(c.line);
    // At 12 columns the line is 11 characters, so even the counts are cut, to "2/10 finish". At 50
    // columns an interrupted line loses its bar, while 70 columns still fit it.
    EXPECT_EQ(line.size(), static_cast<size_t>(c.columns - 1)) << "never wraps, always clears the line";
    const std::string shown = line.substr(0, line.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.line);
  }
}

}  // namespace
}  // namespace cli
