// What ffmpeg -version says of the ffmpeg on hand: its name and its
// libavformat, from releases, snapshots and text that is no such output.
#include "media/ffmpeg_version.h"

#include <gtest/gtest.h>

namespace media {
namespace {

// Each case feeds a whole -version text and checks all four fields. With a missing or broken
// libavformat line, known stays false and both numbers stay zero, while the name is still read.
TEST(FfmpegVersion, ReadFromWhatVersionWrites) {
  struct Case {
    const char* name;
    std::string text;
    bool known;
    std::string called;
    int major, minor;
  };
  const Case cases[] = {
      {"Debian's release", "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
       "built with gcc 12\nlibavutil      57. 28.100 / 57. 28.100\nlibavformat    59. 27.100 / 59. 27.100\n",
       true, "5.1.9-0+deb12u1", 59, 27},
      {"a Windows snapshot, lines ending in CR LF", "ffmpeg version N-92722-gf22fcd4483 Copyright (c) 2000-2018\r\n"
       "libavcodec     58. 42.102 / 58. 42.102\r\nlibavformat    58. 24.101 / 58. 24.101\r\n",
       true, "N-92722-gf22fcd4483", 58, 24},
      {"no libavformat line", "ffmpeg version 6.0\nlibavcodec     60.  3.100 / 60.  3.100\n", false, "6.0", 0, 0},
      {"a broken libavformat line", "ffmpeg version 6.0\nlibavformat    sixty\n", false, "6.0", 0, 0},
      {"nothing", "", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE tags any failure with the case's name.
    const FfmpegVersion v = parseFfmpegVersion(c.text);
    EXPECT_EQ(v.known, c.known);
    EXPECT_EQ(v.name, c.called);
    EXPECT_EQ(v.formatMajor, c.major);
    EXPECT_EQ(v.formatMinor, c.minor);
  }
}

// Probes 58.24 from each side: equal, a lower major with a higher minor, one minor above, and one
// major above.
TEST(FfmpegVersion, ComparesByMajorThenMinor) {
  // The designated initializers leave the name empty; formatAtLeast reads only the two numbers.
  const FfmpegVersion v{.known = true, .formatMajor = 58, .formatMinor = 24};
  EXPECT_TRUE(v.formatAtLeast(58, 24));
  EXPECT_TRUE(v.formatAtLeast(57, 99));
  EXPECT_FALSE(v.formatAtLeast(58, 25));
  EXPECT_FALSE(v.formatAtLeast(59, 0));
}

}  // namespace
}  // namespace media
