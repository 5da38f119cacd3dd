#include "cli/get.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/command.h"
#include "platform/socket.h"
#include "tests/support/engine_harness.h"
#include "tests/support/range_file_server.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

using testsupport::readWhole;

class GetCommand : public ::testing::Test {
 protected:
  const testsupport::ScratchFolder dir_{"get"};
};

TEST_F(GetCommand, BadUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"http://127.0.0.1/a", "http://127.0.0.1/b"},
      {"-n", "0", "http://127.0.0.1/a"},
      {"-n", "x", "http://127.0.0.1/a"},
      {"-l", "-5", "http://127.0.0.1/a"},
      {"--retries", "many", "http://127.0.0.1/a"},
      {"--retry-wait", "", "http://127.0.0.1/a"},
      {"--ca-certificate", "", "https://127.0.0.1/a"},
      {"--frobnicate", "http://127.0.0.1/a"},
      {"-n"},
      {"gopher://127.0.0.1/a"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? std::string("(none)") : args[0]);
    EXPECT_EQ(runGet(args), kBadUsage);
  }
}

TEST_F(GetCommand, ACompleteDownloadExitsWithZeroAndAnExistingFileIsKept) {
  const std::string body = testsupport::randomBytes(300000, 7);
  testsupport::RangeFileServer server(body);
  std::ofstream(dir_.path() / "data.bin") << "mine";
  EXPECT_EQ(runGet({"-n", "3", "-o", dir_.path().string(), "--retries", "1", "--retry-wait", "10",
                    server.url("/data.bin")}),
            kSuccess);
  EXPECT_TRUE(readWhole(dir_.path() / "data(1).bin") == body);
  EXPECT_EQ(readWhole(dir_.path() / "data.bin"), "mine");
}

TEST_F(GetCommand, AFailedDownloadExitsWithOne) {
  // A port that was free a moment ago: nothing listens there.
  int port = 0;
  {
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0, 1));
    port = listener.port();
  }
  EXPECT_EQ(runGet({"-o", dir_.path().string(), "--retries", "1", "--retry-wait", "10",
                    "http://127.0.0.1:" + std::to_string(port) + "/x.bin"}),
            kFailure);
  EXPECT_FALSE(fs::exists(dir_.path() / "x.bin"));
}

}  // namespace
}  // namespace cli
