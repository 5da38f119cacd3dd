// The fake MMS server held against another client: ffmpeg's own MMS client
// reads the file from it and ffprobe finds the streams in what it wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "downlib/test_mms_server.h"
#include "downlib/test_task_recorder.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

TEST(FakeMmsServer, FfmpegsClientReadsTheFile) {
  const std::optional<testing::AsfFile> file = testing::splitAsfFile(testing::readWhole(MUXBRISK_TEST_ASF));
  ASSERT_TRUE(file);
  testing::FakeMmsServer server(*file, {});
  ASSERT_TRUE(server.listening());
  const fs::path dir = fs::temp_directory_path() / ("muxbrisk-mms-ffmpeg-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path out = dir / "copy.asf";
  const fs::path streams = dir / "streams.txt";
  const std::string copy = "timeout 60 ffmpeg -nostdin -hide_banner -loglevel error -y -i mmst://127.0.0.1/x.asf "
                           "-map 0 -c copy -f asf '" + out.string() + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const std::string probe = "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + out.string() +
                            "' > '" + streams.string() + "'";
  ASSERT_EQ(std::system(probe.c_str()), 0);
  const std::string found = testing::readWhole(streams);
  EXPECT_NE(found.find("wmv2"), std::string::npos) << found;
  EXPECT_NE(found.find("wmav2"), std::string::npos) << found;
  // It went through the whole opening sequence and asked for the packets.
  for (int command : {0x01, 0x02, 0x05, 0x15, 0x33, 0x07}) EXPECT_GE(server.count(command), 1) << command;
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace dl
