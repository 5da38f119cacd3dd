// Where data.ini lives: beside a program whose folder is writable, else in
// the user's configuration folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/config_file.h"
#include "platform/directories.h"
#include "platform/environment.h"
#include "platform/path.h"
#include "platform/special_folders.h"

namespace core {
namespace {

namespace fs = std::filesystem;

class ConfigPlace : public ::testing::Test {
 protected:
  ConfigPlace() {
    root = fs::temp_directory_path() / ("muxbrisk-config-place-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                        "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~ConfigPlace() override { fs::remove_all(root); }

  // The user's configuration folder that an installed copy uses.
  std::string expectedInstalledPath() const { return platform::userConfigDirectory() + "data.ini"; }

  fs::path root;
};

TEST_F(ConfigPlace, BesideAProgramWhoseFolderIsWritable) {
  const std::string dir = root.string();
  EXPECT_EQ(configPathIn(dir), dir + platform::kPathSeparator + "data.ini");
}

TEST_F(ConfigPlace, InTheUsersConfigurationFolderOtherwise) {
#ifndef _WIN32
  platform::setEnvironment("XDG_CONFIG_HOME", (root / "config").string());
#endif
  const std::string missing = (root / "no-such-folder").string();
  const std::string path = configPathIn(missing);
  EXPECT_EQ(path, expectedInstalledPath());
#ifdef _WIN32
  EXPECT_NE(path.find("\\Muxbrisk\\data.ini"), std::string::npos) << path;
#else
  EXPECT_EQ(path, (root / "config" / "muxbrisk" / "data.ini").string());
#endif
  // The folder is made on first use, so the first start can write the file.
  EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
}

#ifndef _WIN32
// Where a package manager puts programs, a copy is installed whoever runs it
// (root may write there): data.ini goes to the user's configuration folder.
// A bin folder with the installed layout beside it counts wherever it lies.
TEST_F(ConfigPlace, AProgramWhereThePackageManagerPutsProgramsIsInstalledEvenForRoot) {
  platform::setEnvironment("XDG_CONFIG_HOME", (root / "config").string());
  const std::string installed = (root / "config" / "muxbrisk" / "data.ini").string();
  fs::create_directories(root / "prefix" / "bin");
  fs::create_directories(root / "prefix" / "lib" / "muxbrisk");
  fs::create_directories(root / "portable" / "bin");
  struct Case {
    std::string folder;
    bool isInstalled;
  };
  const Case cases[] = {
      {"/usr/bin", true},
      {"/usr/local/bin", true},
      {"/usr", true},
      {"/opt/muxbrisk", true},
      {"/bin", true},
      {"/sbin", true},
      {(root / "prefix" / "bin").string(), true},
      {(root / "portable" / "bin").string(), false},
      {root.string(), false},
      {"/usrlocal", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(platform::isInstalledProgramFolder(c.folder), c.isInstalled);
    if (c.isInstalled) {
      EXPECT_EQ(configPathIn(c.folder), installed);
    }
  }
  EXPECT_EQ(configPathIn((root / "portable" / "bin").string()), (root / "portable" / "bin" / "data.ini").string());
}

TEST_F(ConfigPlace, AReadOnlyProgramFolderCountsAsInstalled) {
  platform::setEnvironment("XDG_CONFIG_HOME", (root / "config").string());
  const fs::path program = root / "bin";
  fs::create_directories(program);
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
  if (platform::directoryIsWritable(program.string())) {
    fs::permissions(program, fs::perms::owner_all);
    GTEST_SKIP() << "this user (root) may write any folder; the installed case is covered above";
  }
  EXPECT_EQ(configPathIn(program.string()), (root / "config" / "muxbrisk" / "data.ini").string());
  fs::permissions(program, fs::perms::owner_all);
}
#endif

}  // namespace
}  // namespace core
