#include "cli/get.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "cli/command.h"
#include "downlib/test_range_server.h"
#include "platform/socket.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class GetCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("muxbrisk-get-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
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
  std::string body(300000, '\0');
  std::mt19937 generator(7);
  for (char& c : body) c = static_cast<char>(generator());
  dl::testing::TestRangeServer server(body);
  std::ofstream(dir_ / "data.bin") << "mine";
  EXPECT_EQ(runGet({"-n", "3", "-o", dir_.string(), "--retries", "1", "--retry-wait", "10", server.url("/data.bin")}),
            kSuccess);
  EXPECT_TRUE(readWhole(dir_ / "data(1).bin") == body);
  EXPECT_EQ(readWhole(dir_ / "data.bin"), "mine");
}

TEST_F(GetCommand, AFailedDownloadExitsWithOne) {
  // A port that was free a moment ago: nothing listens there.
  int port = 0;
  {
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0, 1));
    port = listener.port();
  }
  EXPECT_EQ(runGet({"-o", dir_.string(), "--retries", "1", "--retry-wait", "10",
                    "http://127.0.0.1:" + std::to_string(port) + "/x.bin"}),
            kFailure);
  EXPECT_FALSE(fs::exists(dir_ / "x.bin"));
}

}  // namespace
}  // namespace cli
