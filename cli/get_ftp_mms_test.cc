// muxbrisk-cli get over FTP and MMS: the same command takes ftp://, mms://
// and mmst:// addresses.
#include <gtest/gtest.h>

#include <fstream>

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

// An FTP login the server refuses (530) is not retried, and a refusal of
// the server ends with 22; a user and password written with percent escapes
// are sent decoded.
TEST(GetCommandTransports, AnFtpLoginIsSentDecodedAndARefusedOneIsNotRetried) {
  const testsupport::ScratchFolder scratch("get");
  const std::string body = testsupport::randomBytes(1000, 22);
  testsupport::ScriptedFtpServer::Options options;
  options.user = "t4";
  options.password = "p@ss:w";
  testsupport::ScriptedFtpServer ftp(body, options);
  const std::vector<std::string> common = {"-d", scratch.path().string(), "--retries", "3", "--retry-wait", "10"};
  std::vector<std::string> args = common;
  args.push_back(ftp.url("/f.bin", "t4:p%40ss%3Aw"));
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(testsupport::readWhole(scratch.path() / "f.bin") == body);
  const int logins = ftp.count("PASS");
  args = common;
  args.push_back(ftp.url("/g.bin", "t4:wrong"));
  EXPECT_EQ(runGet(args), 22);
  EXPECT_EQ(ftp.count("PASS") - logins, 1);
}

// -c continues a file without a record over FTP from its size (REST), and
// says a whole one is complete without a transfer.
TEST(GetCommandTransports, ContinueTakesAFileWithoutARecordOverFtp) {
  const testsupport::ScratchFolder scratch("get");
  const std::string body = testsupport::randomBytes(300000, 23);
  testsupport::ScriptedFtpServer ftp(body, {});
  for (const size_t present : {size_t{120000}, body.size()}) {
    SCOPED_TRACE(present);
    std::ofstream(scratch.path() / "f.bin", std::ios::binary) << body.substr(0, present);
    const int64_t before = ftp.bytesSent();
    const int retrievals = ftp.count("RETR");
    const std::vector<std::string> args = {"-c", "-n", "1", "-d", scratch.path().string(), "--retries", "1",
                                           "--retry-wait", "10", ftp.url("/f.bin", "anonymous:guest")};
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_TRUE(testsupport::readWhole(scratch.path() / "f.bin") == body);
    EXPECT_EQ(ftp.bytesSent() - before, static_cast<int64_t>(body.size() - present));
    EXPECT_EQ(ftp.count("RETR") - retrievals, present == body.size() ? 0 : 1);
  }
}

}  // namespace
}  // namespace cli
