// muxbrisk-cli installed where it may not write: data.ini then lives in the
// user's configuration folder, and when that folder cannot be made a
// data.ini beside the program is used, or the program says why it cannot go
// on. Linux: the program runs as an unprivileged user (setpriv) when the
// suite runs as root, whom no permission stops.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "core/config_file.h"
#include "cli/cli_process.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class CliInstalled : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() == 0 && std::system("setpriv --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "setpriv is not installed";
    std::random_device random;
    do dir = fs::temp_directory_path() / ("muxbrisk-cli-installed-" + std::to_string(random()));
    while (!fs::create_directories(dir / "program"));
    program = installCli(dir / "program");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    // The program's folder cannot be written by the user it runs as.
    fs::permissions(dir / "program", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir / "program", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(dir, ignored);
  }
  // Runs the program with `config` as the user's configuration folder.
  CliRun cli(const std::vector<std::string>& args, const fs::path& config) {
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    std::vector<std::string> argv;
    if (geteuid() == 0) argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    argv.push_back(program.string());
    argv.insert(argv.end(), args.begin(), args.end());
    CliRun run;
    auto result = platform::runChild(argv, [&](std::string_view piece) { run.out += piece; });
    unsetenv("XDG_CONFIG_HOME");
    run.status = result.started ? result.exitCode : -1;
    run.err = result.errors;
    return run;
  }

  fs::path dir, program;
};

TEST_F(CliInstalled, UsesADataIniBesideItWhenTheConfigurationFolderCannotBeMade) {
  // No folder can be made under a file: without a data.ini beside the
  // program there is nothing to read, and the reason is given.
  const fs::path impossible = dir / "blocker" / "config";
  const CliRun none = cli({"jobs"}, impossible);
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("muxbrisk-cli jobs: cannot make the configuration folder '" + (impossible / "muxbrisk").string() +
                          "': Not a directory"),
            std::string::npos)
      << none.err;
  EXPECT_EQ(none.out, "");

  // A readable data.ini beside the program serves.
  {
    fs::permissions(dir / "program", fs::perms::owner_write, fs::perm_options::add);
    std::string edited = core::defaultConfig();
    const std::string from = "0 添加封面图|", to = "0 封面|";  // GBK, as the file holds them
    edited.replace(edited.find(from), from.size(), to);
    std::ofstream(dir / "program" / "data.ini", std::ios::binary) << edited;
    fs::permissions(dir / "program", fs::perms::owner_write, fs::perm_options::remove);
  }
  const CliRun beside = cli({"jobs"}, impossible);
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_NE(beside.out.find(utf8(u8"0  0 封面\n")), std::string::npos) << beside.out;

  // With a configuration folder that can be made, data.ini goes there, as
  // the window puts it.
  const fs::path config = dir / "config";
  fs::create_directories(config);
  fs::permissions(config, fs::perms::all);
  const CliRun there = cli({"jobs"}, config);
  EXPECT_EQ(there.status, 0) << there.err;
  EXPECT_TRUE(fs::exists(config / "muxbrisk" / "data.ini"));
  EXPECT_NE(there.out.find(utf8(u8"0  0 添加封面图\n")), std::string::npos) << there.out;
}

TEST_F(CliInstalled, CheckTellsWhenTheOutputsFolderCannotBeWritten) {
  const fs::path config = dir / "config";
  fs::create_directories(config);
  fs::permissions(config, fs::perms::all);
  const std::string output = (dir / "program" / "x_out.mkv").string();
  const CliRun r = cli({"check", "3", "--video", "/no/a.mkv", "--audio1", "/no/b.ac3", "--output", output}, config);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("error: the output '" + output + "' cannot be written: its folder cannot be written; fix: give "
                       "--output FILE in a folder you can write to\n"),
            std::string::npos)
      << r.out << r.err;
}

}  // namespace
}  // namespace cli::testing
