/*
 * Tests the Linux userTempDirectory and writePrivateFile inside a scratch directory, with
 * XDG_RUNTIME_DIR and TMPDIR pointed into it by EnvVar for each test. The fixture creates only the
 * tmp folder, so each test makes the runtime directory it needs, with the mode it tests. Cases
 * that chown a file to another user run only as root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <future>

#include "platform/posix/posix_test_util.h"
#include "platform/encoding.h"
#include "platform/user_temp_dir.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testing::EnvVar;
using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

// Permission bits only, without the file type, so results compare directly with 0700 or 0600.
mode_t modeOf(const std::string& path) {
  struct stat st;
  lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class UserTempDir : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string runtime = dir / "runtime";
  std::string tmp = dir / "tmp";
  std::string own = tmp + "/muxbrisk-" + std::to_string(geteuid());
  // Declaration order matters: runtime and tmp are initialized before the EnvVar members that take
  // their c_str().
  EnvVar runtimeVar{"XDG_RUNTIME_DIR", runtime.c_str()};
  EnvVar tmpVar{"TMPDIR", tmp.c_str()};

  void SetUp() override { std::filesystem::create_directory(tmp); }
};

TEST_F(UserTempDir, RuntimeDirectoryIsUsedWhenItIsPrivate) {
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  EXPECT_EQ(userTempDirectory(), runtime + "/");
}

TEST_F(UserTempDir, OwnDirectoryUnderTmpdirReplacesAnUnfitRuntimeDirectory) {
  // The runtime directory is open to others, or a link to a private one.
  ASSERT_EQ(mkdir(runtime.c_str(), 0755), 0);
  EXPECT_EQ(userTempDirectory(), own + "/");
  EXPECT_EQ(modeOf(own), 0700u);
  const std::string privateDir = dir / "private";
  ASSERT_EQ(mkdir(privateDir.c_str(), 0700), 0);
  std::filesystem::remove(runtime);
  std::filesystem::create_directory_symlink(privateDir, runtime);
  // Still refused, because lstat sees the link rather than the private directory behind it.
  EXPECT_EQ(userTempDirectory(), own + "/");
  // Unset: the same.
  EnvVar unset("XDG_RUNTIME_DIR", nullptr);
  EXPECT_EQ(userTempDirectory(), own + "/");
}

TEST_F(UserTempDir, UnsafeOwnDirectoryIsRefused) {
  const std::string elsewhere = dir / "elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);

  std::filesystem::create_directory_symlink(elsewhere, own);
  // mkdir fails with EEXIST and leaves the link in place, and the lstat check then refuses it.
  EXPECT_EQ(userTempDirectory(), std::nullopt) << "a link";
  std::filesystem::remove(own);

  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(chmod(own.c_str(), 0750), 0);
  EXPECT_EQ(userTempDirectory(), std::nullopt) << "open to the group";
  // A refused directory is not repaired: userTempDirectory never chmods it.
  EXPECT_EQ(modeOf(own), 0750u) << "left as found";

  if (geteuid() == 0) {
    ASSERT_EQ(chmod(own.c_str(), 0700), 0);
    ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
    EXPECT_EQ(userTempDirectory(), std::nullopt) << "another user's";
  }
}

class PrivateFile : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string file = dir / "FF.bat";
};

TEST_F(PrivateFile, CreatesWithOwnerOnlyModeAndTruncates) {
  ASSERT_TRUE(writePrivateFile(file, "first content"));
  EXPECT_EQ(readBytes(file), "first content");
  EXPECT_EQ(modeOf(file), 0600u);
  // Loosening the mode between writes checks that an existing file is brought back to 0600, not
  // only a new one.
  chmod(file.c_str(), 0644);
  ASSERT_TRUE(writePrivateFile(file, "2nd"));
  EXPECT_EQ(readBytes(file), "2nd");
  EXPECT_EQ(modeOf(file), 0600u);
  // An empty write still truncates: the write loop is skipped but ftruncate has run.
  ASSERT_TRUE(writePrivateFile(file, ""));
  EXPECT_EQ(readBytes(file), "");
}

TEST_F(PrivateFile, RefusesLinksForeignFilesAndNonFiles) {
  const std::string target = dir / "target";
  writeBytes(target, "precious");

  std::string reason;
  std::filesystem::create_symlink(target, file);
  EXPECT_FALSE(writePrivateFile(file, "evil", &reason));
  EXPECT_EQ(reason, kNotOurFile);
  std::filesystem::remove(file);

  // A hard link passes O_NOFOLLOW, so here it is the st_nlink check that refuses it.
  std::filesystem::create_hard_link(target, file);
  reason.clear();
  EXPECT_FALSE(writePrivateFile(file, "evil", &reason));
  EXPECT_EQ(reason, kNotOurFile);
  std::filesystem::remove(file);
  EXPECT_EQ(readBytes(target), "precious");

  // A named pipe must neither block nor be written.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  // Run on another thread with a 10 s limit so that a blocking open fails the test instead of
  // hanging it; a write-only O_NONBLOCK open of a FIFO with no reader fails at once.
  auto result = std::async(std::launch::async, [&] { return writePrivateFile(file, "x"); });
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  EXPECT_FALSE(result.get());
  std::filesystem::remove(file);

  if (geteuid() == 0) {
    writeBytes(file, "theirs");
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(writePrivateFile(file, "evil"));
    EXPECT_EQ(readBytes(file), "theirs");
  }
}

TEST_F(PrivateFile, WhatTheSystemRefusesIsSaidInItsOwnWords) {
  std::string reason;
  // The missing parent makes open fail with ENOENT, which comes back as strerror's text in GBK.
  EXPECT_FALSE(writePrivateFile(dir / "missing/FF.bat", "x", &reason));
  EXPECT_EQ(reason, utf8ToGbk(std::strerror(ENOENT)));
}

}  // namespace
}  // namespace platform
