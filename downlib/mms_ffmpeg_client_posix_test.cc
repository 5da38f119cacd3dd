// The fake MMS server held against another client: ffmpeg's own MMS client
// reads the file from it and ffprobe finds the streams in what it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/engine_harness.h"
#include "tests/support/mms_server.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

TEST(FakeMmsServer, FfmpegsClientReadsTheFile) {
  const std::optional<testsupport::AsfFile> file =
      testsupport::splitAsfFile(testsupport::readWhole(MUXBRISK_TEST_ASF));
  ASSERT_TRUE(file);
  testsupport::FakeMmsServer server(*file, {});
  ASSERT_TRUE(server.listening());
  const testsupport::ScratchFolder scratch("mms-ffmpeg");
  const fs::path& dir = scratch.path();
  const fs::path out = dir / "copy.asf";
  const fs::path streams = dir / "streams.txt";
  const std::string copy = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -i mmst://127.0.0.1/x.asf "
                           "-map 0 -c copy -f asf '" + out.string() + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const std::string probe = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + out.string() +
                            "' > '" + streams.string() + "'";
  ASSERT_EQ(std::system(probe.c_str()), 0);
  const std::string found = testsupport::readWhole(streams);
  EXPECT_NE(found.find("wmv2"), std::string::npos) << found;
  EXPECT_NE(found.find("wmav2"), std::string::npos) << found;
  // It went through the whole opening sequence and asked for the packets.
  for (int command : {0x01, 0x02, 0x05, 0x15, 0x33, 0x07}) EXPECT_GE(server.count(command), 1) << command;
}

}  // namespace
}  // namespace dl
