// muxbrisk-cli get over FTP and MMS: the same command takes ftp://, mms://
// and mmst:// addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "cli/command.h"
#include "cli/get.h"
#include "downlib/test_ftp_server.h"
#include "downlib/test_mms_server.h"
#include "downlib/test_task_recorder.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

TEST(GetCommandTransports, FtpAndMmsDownloadsExitWithZero) {
  const fs::path dir = fs::temp_directory_path() / ("muxbrisk-get-ftp-mms-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const std::vector<std::string> common = {"-n", "3", "-o", dir.string(), "--retries", "1", "--retry-wait", "10"};

  const std::string body = dl::testing::randomBytes(700000, 21);
  dl::testing::ScriptedFtpServer ftp(body, {});
  std::vector<std::string> args = common;
  args.push_back(ftp.url("/f.bin", "anonymous:guest"));
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(dl::testing::readWhole(dir / "f.bin") == body);

  const std::optional<dl::testing::AsfFile> asf =
      dl::testing::splitAsfFile(dl::testing::readWhole(MUXBRISK_TEST_ASF));
  ASSERT_TRUE(asf);
  std::string expected = asf->header;
  for (const std::string& p : asf->packets) expected += p;
  dl::testing::FakeMmsServer mms(*asf, {});
  ASSERT_TRUE(mms.listening());
  for (const char* scheme : {"mms", "mmst"}) {
    SCOPED_TRACE(scheme);
    args = common;
    args.push_back(std::string(scheme) + "://127.0.0.1/" + scheme + ".asf");
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_TRUE(dl::testing::readWhole(dir / (std::string(scheme) + ".asf")) == expected);
  }
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace cli
