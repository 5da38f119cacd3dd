#include <gtest/gtest.h>

#include <filesystem>

#include "platform/posix/posix_test_util.h"
#include "platform/special_folders.h"

namespace platform {
namespace {

using testing::EnvVar;
using testing::ScratchDir;
using testing::writeBytes;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A home directory of the test's own, with no XDG variables set.
class SpecialFolder : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string home = dir / "home";
  std::string config = home + "/.config";
  EnvVar homeVar{"HOME", home.c_str()};
  EnvVar configHome{"XDG_CONFIG_HOME", nullptr};
  EnvVar dataHome{"XDG_DATA_HOME", nullptr};
  EnvVar desktopVar{"XDG_DESKTOP_DIR", nullptr};
  EnvVar documentsVar{"XDG_DOCUMENTS_DIR", nullptr};
  EnvVar tmpdir{"TMPDIR", nullptr};

  void SetUp() override { std::filesystem::create_directories(config); }
  void userDirs(const std::string& lines) { writeBytes(config + "/user-dirs.dirs", lines); }
  void makeDir(const std::string& path) { std::filesystem::create_directories(path); }
};

TEST_F(SpecialFolder, DesktopFollowsUserDirsThenTheUsualFolderThenHome) {
  // Nothing at all: the home directory.
  EXPECT_EQ(specialFolder(3), home + "/");
  makeDir(home + "/Desktop");
  EXPECT_EQ(specialFolder(3), home + "/Desktop/");
  // The user-dirs entry, with a Chinese name, comes back as GBK.
  makeDir(home + "/" + utf8(u8"桌面"));
  userDirs("# comment\nXDG_DESKTOP_DIRX=\"$HOME/no\"\nXDG_DESKTOP_DIR=\"$HOME/" + utf8(u8"桌面") + "\"\n");
  EXPECT_EQ(specialFolder(3), home + "/桌面/");
  // An entry naming a missing folder is passed over.
  userDirs("XDG_DESKTOP_DIR=\"$HOME/gone\"\n");
  EXPECT_EQ(specialFolder(3), home + "/Desktop/");
  // An absolute entry with an escaped quote.
  makeDir(dir / "d\"q");
  userDirs("XDG_DESKTOP_DIR=\"" + (dir / "d\\\"q") + "\"\n");
  EXPECT_EQ(specialFolder(3), (dir / "d\"q") + "/");
  // "$HOME/" means the home directory itself.
  userDirs("XDG_DESKTOP_DIR=\"$HOME/\"\n");
  EXPECT_EQ(specialFolder(3), home + "/");
}

TEST_F(SpecialFolder, UserDirsFileIsReadFromXdgConfigHomeAndTheVariableStandsIn) {
  const std::string otherConfig = dir / "cfg";
  makeDir(otherConfig);
  makeDir(home + "/Docs");
  makeDir(home + "/Desk");
  writeBytes(otherConfig + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EnvVar configVar("XDG_CONFIG_HOME", otherConfig.c_str());
  EXPECT_EQ(specialFolder(1), home + "/Docs/");
  // The file has no desktop entry: the variable of that name is used.
  const std::string desk = home + "/Desk";
  EnvVar desktop("XDG_DESKTOP_DIR", desk.c_str());
  EXPECT_EQ(specialFolder(3), home + "/Desk/");
}

TEST_F(SpecialFolder, OtherKindsHaveFixedPlacesAndTrailingSlashes) {
  struct Case {
    int kind;
    std::string expected;
  };
  const Case defaults[] = {
      {1, home + "/"},
      {2, ""},
      {4, home + "/.local/share/fonts/"},
      {5, home + "/.local/share/applications/"},
      {6, home + "/.local/share/applications/"},
      {7, home + "/.config/autostart/"},
      {8, home + "/.config/"},
      {9, "/usr/"},
      {10, "/usr/lib/"},
      {11, "/tmp/"},
      {0, ""},
      {12, ""},
      {-1, ""},
  };
  for (const auto& c : defaults) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(specialFolder(c.kind), c.expected);
  }
  const std::string data = dir / "data";
  const std::string cfg = dir / "cfg/";
  makeDir(dir / "tmp");
  const std::string tmp = dir / "tmp";
  EnvVar dataVar("XDG_DATA_HOME", data.c_str());
  EnvVar cfgVar("XDG_CONFIG_HOME", cfg.c_str());
  EnvVar tmpVar("TMPDIR", tmp.c_str());
  const Case set[] = {
      {4, data + "/fonts/"},
      {5, data + "/applications/"},
      {7, dir / "cfg/autostart/"},
      {8, dir / "cfg/"},
      {11, tmp + "/"},
  };
  for (const auto& c : set) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(specialFolder(c.kind), c.expected);
  }
  // Relative XDG paths are not valid and are ignored.
  EnvVar relative("XDG_CONFIG_HOME", "relative/cfg");
  EXPECT_EQ(specialFolder(8), home + "/.config/");
}

}  // namespace
}  // namespace platform
