/*
 * Tests the file calls against a fresh temporary directory for each test, passing every path in
 * GBK as callers do. Paths are built with std::filesystem and turned into GBK by gbk(); fromGbk()
 * turns a returned GBK path back so the test can look at the file system directly. Chinese, Korean
 * and emoji names test characters both inside and outside GBK.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/encoding.h"

namespace {

namespace fs = std::filesystem;

// u8 literals are char8_t, so their code units are copied into a plain std::string.
std::string utf8(std::u8string_view s) { return {s.begin(), s.end()}; }

// The GBK form of a path, as the system's texts carry it.
std::string gbk(const fs::path& p) {
  const std::u8string u = p.u8string();
  return platform::utf8ToGbk(std::string(u.begin(), u.end()));
}

fs::path fromGbk(const std::string& gbkPath) {
  const std::string u = platform::gbkToUtf8(gbkPath);
  return fs::path(std::u8string(u.begin(), u.end()));
}

// Binary mode reads every byte as stored, so "\r\n" is compared exactly.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name and a random number make each directory unique, so tests and runs never share
    // files.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("muxbrisk-files-" + std::string(test->name()) + "-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    std::error_code ignored;
    // One test makes locked.ini read-only; giving the owner full permissions again lets remove_all
    // delete it.
    fs::permissions(dir_ / "locked.ini", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(gbk(e.path().filename()));
    return names;
  }
  fs::path dir_;
};

TEST_F(FilesTest, ExistsMatchesFilesDirectoriesAndWildcards) {
  const fs::path chinese = dir_ / fs::path(u8"视频 😀 한.mkv");
  put(dir_ / "a.txt", "a");
  put(chinese, "v");
  fs::create_directories(dir_ / "sub");
  struct Case {
    std::u8string_view relative;
    bool exists;
  };
  const Case cases[] = {
      {u8"a.txt", true},         {u8"b.txt", false},        {u8"*.txt", true},
      {u8"a.???", true},         {u8"a.??", false},         {u8"?.txt", true},
      {u8"*.mp4", false},        {u8"*.mkv", true},         {u8"视频*", true},
      {u8"*😀*.mkv", true},      {u8"视频 😀 ?.mkv", true}, {u8"*", true},
      {u8"*.*", true},           {u8"sub", true},           {u8"sub/*", true},
      {u8"missing/*", false},    {u8"*/a.txt", false},      {u8"视频 😀 한.mkv", true},
  };
  for (const auto& c : cases) {
    const fs::path p = dir_ / fs::path(c.relative).make_preferred();
    SCOPED_TRACE(utf8(c.relative));
    EXPECT_EQ(platform::fileExists(gbk(p)), c.exists);
  }
  EXPECT_FALSE(platform::fileExists(""));
}

TEST_F(FilesTest, NamesEndingWithASuffixAreFoundWhateverTheirScript) {
  for (const char8_t* name : {u8"a.bin.part.muxbrisk", u8"电影 €.part.muxbrisk", u8"😀 한.part.muxbrisk", u8"b.bin",
                              u8"c.part.muxbrisk.new", u8".part.muxbrisk", u8"d.part.MUXBRISK"}) {
    put(dir_ / fs::path(name), "x");
  }
  // With most set to 1, only one entry is looked at, so at most one name can come back.
  std::vector<std::string> found = platform::namesEndingWith(gbk(dir_) + "/", ".part.muxbrisk", 1000);
  std::sort(found.begin(), found.end());
  // Names in any script (outside GBK too) come in the system's GBK form,
  // as every path does, and lead back to their files; a name that is the
  // suffix alone is none of them, and the case counts everywhere.
  std::vector<std::string> expected = {"a.bin.part.muxbrisk", gbk(fs::path(u8"电影 €.part.muxbrisk")),
                                       gbk(fs::path(u8"😀 한.part.muxbrisk"))};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  for (const std::string& name : found) EXPECT_TRUE(fs::exists(dir_ / fromGbk(name))) << name;
  EXPECT_TRUE(platform::namesEndingWith(gbk(dir_ / "missing") + "/", ".part.muxbrisk", 1000).empty());
  EXPECT_LE(platform::namesEndingWith(gbk(dir_) + "/", ".part.muxbrisk", 1).size(), 1u);
}

TEST_F(FilesTest, WriteFileTruncatesAndWritesPiecesInOrder) {
  const fs::path p = dir_ / "out.bat";
  put(p, std::string(100, 'x'));
  // 11 bytes, then none, then 3 bytes with a zero byte inside, give the 14 bytes expected; the
  // explicit length keeps that zero byte in the view.
  const std::string_view pieces[] = {"@echo off\r\n", "", std::string_view("a\0b", 3)};
  ASSERT_TRUE(platform::writeFile(gbk(p), pieces));
  EXPECT_EQ(slurp(p), std::string("@echo off\r\na\0b", 14));

  // With no pieces the file is still truncated, leaving it empty.
  EXPECT_TRUE(platform::writeFile(gbk(p), {}));
  EXPECT_EQ(fs::file_size(p), 0u);
}

TEST_F(FilesTest, WriteFileFailsWithoutAPlaceToWrite) {
  const std::string_view piece[] = {"x"};
  EXPECT_FALSE(platform::writeFile("", piece));
  EXPECT_FALSE(platform::writeFile(gbk(dir_ / "missing" / "f.txt"), piece));
  fs::create_directories(dir_ / "adir");
  EXPECT_FALSE(platform::writeFile(gbk(dir_ / "adir"), piece));
}

TEST_F(FilesTest, NamesInAnyScriptReachTheFileSystem) {
  const fs::path p = dir_ / fs::path(u8"字幕 😀 한국어.srt");
  // Contents are raw bytes: what is written comes back unchanged, with no conversion.
  const std::string_view piece[] = {"\xD7\xD6"};
  ASSERT_TRUE(platform::writeFile(gbk(p), piece));
  EXPECT_TRUE(fs::exists(p));
  EXPECT_EQ(platform::readFile(gbk(p)), std::optional<std::string>("\xD7\xD6"));
  EXPECT_TRUE(platform::fileExists(gbk(p)));
}

TEST_F(FilesTest, ReadFileGivesWholeFileOrNothing) {
  std::string big(300000, '\0');
  // Because 7 and 256 share no factor, i * 7 cycles through every byte value. 300000 bytes take
  // several 64 KiB reads.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  put(dir_ / "big.bin", big);
  EXPECT_EQ(platform::readFile(gbk(dir_ / "big.bin")), std::optional<std::string>(big));
  put(dir_ / "empty", "");
  EXPECT_EQ(platform::readFile(gbk(dir_ / "empty")), std::optional<std::string>(""));
  EXPECT_EQ(platform::readFile(gbk(dir_ / "missing")), std::nullopt);
  EXPECT_EQ(platform::readFile(gbk(dir_)), std::nullopt);
  EXPECT_EQ(platform::readFile(""), std::nullopt);
}

TEST_F(FilesTest, ReplaceAtomicallyCreatesAndReplacesWithoutLeftovers) {
  const fs::path p = dir_ / fs::path(u8"数据.ini");
  ASSERT_TRUE(platform::replaceFileAtomically(gbk(p), "[a]\r\n"));
  EXPECT_EQ(slurp(p), "[a]\r\n");
  ASSERT_TRUE(platform::replaceFileAtomically(gbk(p), "[b]\r\nk=v\r\n"));
  EXPECT_EQ(slurp(p), "[b]\r\nk=v\r\n");
  // Only the final file remains, so no temporary was left beside it.
  EXPECT_EQ(entries(), std::vector<std::string>{gbk(p.filename())});
}

TEST_F(FilesTest, ReplaceAtomicallyFailsCleanly) {
  fs::create_directories(dir_ / "adir");
  EXPECT_FALSE(platform::replaceFileAtomically(gbk(dir_ / "adir"), "x"));
  EXPECT_FALSE(platform::replaceFileAtomically(gbk(dir_ / "missing" / "f.ini"), "x"));
  EXPECT_FALSE(platform::replaceFileAtomically("", "x"));
  EXPECT_EQ(entries(), std::vector<std::string>{"adir"});
}

TEST_F(FilesTest, ReplaceAtomicallyLeavesAReadOnlyFileAlone) {
  const fs::path p = dir_ / "locked.ini";
  put(p, "old");
  // With no write bit for anyone, the Linux code treats the file as read-only even for root.
  fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_FALSE(platform::replaceFileAtomically(gbk(p), "new"));
  EXPECT_EQ(slurp(p), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"locked.ini"});
}

TEST_F(FilesTest, ReplaceAtomicallyKeepsPermissionsAndFollowsLinks) {
  const fs::path target = dir_ / "target.ini";
  put(target, "old");
  // 0640 differs from a default mode, so the check shows that the mode is copied.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms before = fs::status(target).permissions();
  std::error_code ec;
  fs::create_symlink(target, dir_ / "link.ini", ec);
  // Creating a symbolic link can be refused, as on Windows without the privilege, and the test is
  // then skipped.
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  ASSERT_TRUE(platform::replaceFileAtomically(gbk(dir_ / "link.ini"), "new"));
  // The link is still a link; only its target got the new contents.
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
  EXPECT_EQ(slurp(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), before);
}

TEST_F(FilesTest, CurrentDirectoryFollowsSetCurrentDirectory) {
  const fs::path original = fs::current_path();
  const fs::path chinese = dir_ / fs::path(u8"工作 😀");
  fs::create_directories(chinese);
  ASSERT_TRUE(platform::setCurrentDirectory(gbk(chinese)));
  const std::string now = platform::currentDirectory();
  // The original directory is restored before any check, so a failed expectation cannot leave the
  // process somewhere else.
  fs::current_path(original);
  // equivalent is used instead of comparing strings, since the reported path may spell the same
  // directory another way.
  EXPECT_TRUE(fs::equivalent(fromGbk(now), chinese)) << now;
  EXPECT_FALSE(platform::setCurrentDirectory(gbk(dir_ / "missing")));
  EXPECT_FALSE(platform::setCurrentDirectory(""));
  EXPECT_EQ(fs::current_path(), original);
}

TEST(ModuleFileName, NamesThisTestProgram) {
  const fs::path self = fromGbk(platform::moduleFileName());
  EXPECT_TRUE(self.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(self));
  // Depends on the test binary's file name containing "files_test".
  EXPECT_NE(gbk(self.filename()).find("files_test"), std::string::npos) << gbk(self);
}

}  // namespace
