// muxbrisk-cli get over FTP and MMS: the same command takes ftp://, mms://
// and mmst:// addresses.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command.h"
#include "cli/get.h"
#include "tests/support/engine_harness.h"
#include "tests/support/ftp_server.h"
#include "tests/support/mms_server.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

TEST(GetCommandTransports, FtpAndMmsDownloadsExitWithZero) {
  const testsupport::ScratchFolder scratch("get");
  const fs::path& dir = scratch.path();
  const std::vector<std::string> common = {"-n", "3", "-d", dir.string(), "--retries", "1", "--retry-wait", "10"};

  const std::string body = testsupport::randomBytes(700000, 21);
  testsupport::ScriptedFtpServer ftp(body, {});
  std::vector<std::string> args = common;
  args.push_back(ftp.url("/f.bin", "anonymous:guest"));
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(testsupport::readWhole(dir / "f.bin") == body);

  const std::optional<testsupport::AsfFile> asf =
      testsupport::splitAsfFile(testsupport::readWhole(MUXBRISK_TEST_ASF));
  ASSERT_TRUE(asf);
  std::string expected = asf->header;
  for (const std::string& p : asf->packets) expected += p;
  testsupport::FakeMmsServer mms(*asf, {});
  ASSERT_TRUE(mms.listening());
  for (const char* scheme : {"mms", "mmst"}) {
    SCOPED_TRACE(scheme);
    args = common;
    args.push_back(std::string(scheme) + "://127.0.0.1/" + scheme + ".asf");
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_TRUE(testsupport::readWhole(dir / (std::string(scheme) + ".asf")) == expected);
  }
}

}  // namespace
}  // namespace cli
