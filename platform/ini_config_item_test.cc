/*
 * Tests readConfigItem, writeConfigItem and the batch functions against real files, each test in a
 * fresh folder under the system temporary directory. The fixture writes raw bytes with put, reads
 * them back with contents and counts the folder's entries. This lets a test check the exact bytes
 * on disk and that no temporary file stays. The functions take GBK file names, so file_ holds the
 * GBK form of a non-ASCII path while the helpers use the native path_. Batch tests pair
 * beginConfigBatch with endConfigBatch, since open batches outlive single calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/encoding.h"
#include "platform/ini_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using std::nullopt;
using namespace std::string_view_literals;

// Converts a path to the GBK byte string the config functions take, going through its UTF-8 form.
std::string gbk(const fs::path& p) {
  const std::u8string u = p.u8string();
  return platform::utf8ToGbk(std::string(u.begin(), u.end()));
}

class ConfigItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name plus a random number keeps repeated or parallel runs out of each other's
    // folders; create_directories returns false when the folder already exists, which fails the
    // setup.
    dir_ = fs::temp_directory_path() /
           ("muxbrisk-ini-" + std::string(test->name()) + "-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directories(dir_));
    // A non-ASCII file name makes every test pass its name through the GBK conversion.
    path_ = dir_ / fs::path(u8"数据.ini");
    file_ = gbk(path_);
  }
  void TearDown() override {
    // The non-throwing overload, so a folder that cannot be removed does not make teardown throw.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void put(std::string_view bytes) {
    // Binary mode keeps CR, LF and zero bytes exactly as given; trunc drops any earlier content.
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::optional<std::string> contents() const {
    // nullopt rather than an empty string when no file exists, so tests can tell that nothing was
    // created.
    if (!fs::exists(path_)) return std::nullopt;
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  size_t entryCount() const {
    // Counts everything in dir_: with the ini file alone this is 1, and any extra entry would be a
    // temporary file left behind.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_, path_;
  std::string file_;
};

TEST_F(ConfigItemTest, ReadSkipsLeadingControlBytesOfTheNames) {
  put("[s]\r\nk=v\r\n");
  // The space, tab and control bytes in front of the file name, section and key are all skipped,
  // so each reduces to the stored name and v is found.
  EXPECT_EQ(readConfigItem(" \t" + file_, "\x01 s", "\x20\x1Fk", "D"), "v");
  EXPECT_EQ(readConfigItem(file_, "s", "k\x01", "D"), "D");  // only leading bytes go
}

TEST_F(ConfigItemTest, ReadWithAnEmptyNameIsEmptyEvenWithADefault) {
  put("[s]\r\n=v\r\n");
  // A section of one space skips to empty, so the result is empty although the file holds an empty
  // key and a default is given.
  EXPECT_EQ(readConfigItem(file_, " ", "k", "D"), "");
  EXPECT_EQ(readConfigItem(file_, "s", "\t", "D"), "");
  EXPECT_EQ(readConfigItem("  ", "s", "k", "D"), "");
}

TEST_F(ConfigItemTest, MissingOrUnreadableFilesReadAsEmpty) {
  // No file exists yet: it reads as an empty one, giving the default, or an empty string when none
  // is given.
  EXPECT_EQ(readConfigItem(file_, "s", "k", "D"), "D");
  EXPECT_EQ(readConfigItem(file_, "s", "k"), "");
  // The folder itself cannot be read as a file and reads like a missing one.
  EXPECT_EQ(readConfigItem(gbk(dir_), "s", "k", "D"), "D");
}

TEST_F(ConfigItemTest, ValuesAreCutAt10239BytesWithoutSplittingACharacter) {
  const std::string ascii(12000, 'a');
  std::string chinese;
  for (int i = 0; i < 6000; ++i) chinese += "\xB0\xA1";
  put("[s]\r\nascii=" + ascii + "\r\nchinese=" + chinese + "\r\nquoted=\"" + std::string(10240, 'q') +
      "\"\r\nzero=a" + std::string(1, '\0') + "b\r\n");
  EXPECT_EQ(readConfigItem(file_, "s", "ascii"), ascii.substr(0, 10239));
  // Only whole two-byte characters fit: 5119 of them make 10238 bytes, and a 5120th would reach
  // 10240, over 10239.
  EXPECT_EQ(readConfigItem(file_, "s", "chinese"), chinese.substr(0, 10238));
  // The quotes in the file are not part of the value; the 10240 bytes inside them are cut to
  // 10239.
  EXPECT_EQ(readConfigItem(file_, "s", "quoted"), std::string(10239, 'q'));
  // The value ends at its zero byte, so the b after it is dropped.
  EXPECT_EQ(readConfigItem(file_, "s", "zero"), "a");
  // A long default is cut to the same limit as a stored value.
  EXPECT_EQ(readConfigItem(file_, "s", "missing", ascii), ascii.substr(0, 10239));
}

TEST_F(ConfigItemTest, WriteCreatesTheFileAndReadsBack) {
  // The file does not exist yet; this first write creates it with the section.
  ASSERT_TRUE(writeConfigItem(file_, "\xC5\xE4\xD6\xC3", "top", "1"));  // 配置
  ASSERT_TRUE(writeConfigItem(file_, "\xC5\xE4\xD6\xC3", "end", "0"));
  ASSERT_TRUE(writeConfigItem(file_, "\xB5\xB1\xC7\xB0\xD1\xA1\xD4\xF1", "now", "3"));  // 当前选择
  EXPECT_EQ(contents(), "[\xC5\xE4\xD6\xC3]\r\ntop=1\r\nend=0\r\n[\xB5\xB1\xC7\xB0\xD1\xA1\xD4\xF1]\r\nnow=3\r\n");
  // Key lookup ignores case here: TOP finds top.
  EXPECT_EQ(readConfigItem(file_, "\xC5\xE4\xD6\xC3", "TOP"), "1");
  EXPECT_EQ(entryCount(), 1u);  // no temporary file stays behind
}

TEST_F(ConfigItemTest, WriteKeepsEveryOtherByteOfAnEditedFile) {
  // [配置] with spacing and blank lines, an empty heading, [项目]
  const std::string before =
      "[\xC5\xE4\xD6\xC3]\r\ntop = 0\r\nend=1\r\n\r\n[]\r\nloose=1\r\n\r\n[ \xCF\xEE\xC4\xBF ]\r\nname=a|b\r\n\r\n";
  put(before);
  // Only the value changes on the existing line; the spaces around its equals sign stay, and var
  // goes after the section's last key, before its blank line.
  ASSERT_TRUE(writeConfigItem(file_, "\xC5\xE4\xD6\xC3", "top", "1"));
  ASSERT_TRUE(writeConfigItem(file_, "\xC5\xE4\xD6\xC3", "var", "0"));
  EXPECT_EQ(contents(),
            "[\xC5\xE4\xD6\xC3]\r\ntop = 1\r\nend=1\r\nvar=0\r\n\r\n[]\r\nloose=1\r\n\r\n[ \xCF\xEE\xC4\xBF ]\r\nname=a|b\r\n\r\n");
  EXPECT_EQ(readConfigItem(file_, "\xC5\xE4\xD6\xC3", "loose"), "") << "the [] heading still ends the section";
}

TEST_F(ConfigItemTest, WriteThatChangesNothingLeavesTheFileAlone) {
  const std::string_view messy = "[s]\n  k = v \n\n";
  put(messy);
  // Setting the value the key already has, deleting a missing key and deleting a missing section
  // each succeed without rewriting, so the LF line ends and spacing stay.
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", "v"));
  EXPECT_TRUE(writeConfigItem(file_, "s", "missing", nullopt));
  EXPECT_TRUE(writeConfigItem(file_, "t", nullopt, nullopt));
  EXPECT_EQ(contents(), messy);
}

TEST_F(ConfigItemTest, AbsentValueDeletesTheKeyAndAbsentKeyTheSection) {
  put("[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
  ASSERT_TRUE(writeConfigItem(file_, "a", "x", nullopt));
  EXPECT_EQ(contents(), "[a]\r\ny=2\r\n[b]\r\nz=3\r\n");
  // The name A matches section a, the value is ignored since the key is absent, and the heading
  // goes with all its keys.
  ASSERT_TRUE(writeConfigItem(file_, "A", nullopt, "ignored"));
  EXPECT_EQ(contents(), "[b]\r\nz=3\r\n");
}

TEST_F(ConfigItemTest, DeletingFromAMissingFileCreatesNothing) {
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", nullopt));
  EXPECT_TRUE(writeConfigItem(file_, "s", nullopt, nullopt));
  EXPECT_EQ(contents(), std::nullopt);
}

TEST_F(ConfigItemTest, FilesWithAByteOrderMarkKeepTheirForm) {
  struct Case {
    std::string_view name, before, after;
  };
  // [配置] top=中, then end=中 written: 配置 is E9858D E7BDAE in UTF-8, 914D 7F6E
  // in UTF-16; 中 is E4B8AD and 4E2D.
  const Case cases[] = {
      {"UTF-8", "\xEF\xBB\xBF[\xE9\x85\x8D\xE7\xBD\xAE]\r\ntop=\xE4\xB8\xAD\r\n",
       "\xEF\xBB\xBF[\xE9\x85\x8D\xE7\xBD\xAE]\r\ntop=\xE4\xB8\xAD\r\nend=\xE4\xB8\xAD\r\n"},
      {"UTF-16LE", "\xFF\xFE[\0\x4D\x91\x6E\x7F]\0\r\0\n\0t\0o\0p\0=\0\x2D\x4E"sv,
       "\xFF\xFE[\0\x4D\x91\x6E\x7F]\0\r\0\n\0t\0o\0p\0=\0\x2D\x4E\r\0\n\0"
       "e\0n\0d\0=\0\x2D\x4E\r\0\n\0"sv},
      {"UTF-16BE", "\xFE\xFF\0[\x91\x4D\x7F\x6E\0]\0\r\0\n\0t\0o\0p\0=\x4E\x2D"sv,
       "\xFE\xFF\0[\x91\x4D\x7F\x6E\0]\0\r\0\n\0t\0o\0p\0=\x4E\x2D\0\r\0\n"
       "\0e\0n\0d\0=\x4E\x2D\0\r\0\n"sv},
  };
  // Each form is read as GBK text and the new key is written back in that same form, mark first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.before);
    // GBK names find the section in a UTF-8 or UTF-16 file, and the value comes back as GBK.
    EXPECT_EQ(readConfigItem(file_, "\xC5\xE4\xD6\xC3", "top"), "\xD6\xD0");
    ASSERT_TRUE(writeConfigItem(file_, "\xC5\xE4\xD6\xC3", "end", "\xD6\xD0"));
    EXPECT_EQ(contents(), std::string(c.after));
  }
}

TEST_F(ConfigItemTest, UnicodeFilesCarryCharactersOutsideGbk) {
  // A UTF-16 surrogate pair, which read returns as four GBK bytes.
  put("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x3D\xD8\x00\xDE"sv);  // k=😀
  EXPECT_EQ(readConfigItem(file_, "s", "k"), "\x94\x39\xFC\x36");
  // Writing those four bytes back gives the same surrogate pair, so the character survives the
  // round trip.
  ASSERT_TRUE(writeConfigItem(file_, "s", "k2", "\x94\x39\xFC\x36"));
  EXPECT_EQ(contents(), "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x3D\xD8\x00\xDE\r\0\n\0"
                        "k\0" "2\0=\0\x3D\xD8\x00\xDE\r\0\n\0"sv);
}

TEST_F(ConfigItemTest, WriteFailsWhereNoFileCanBe) {
  EXPECT_FALSE(writeConfigItem("", "s", "k", "v"));
  // The parent folder does not exist, so the replace cannot place a file there.
  EXPECT_FALSE(writeConfigItem(gbk(dir_ / "missing" / "a.ini"), "s", "k", "v"));
  EXPECT_FALSE(writeConfigItem(gbk(dir_), "s", "k", "v"));  // a directory is no file
  EXPECT_EQ(entryCount(), 0u);
}

// A line break in a name or a value would start a line of its own: a value
// "x\r\n[命令]" would make a section that wins over the real one.
TEST_F(ConfigItemTest, WriteRefusesLineBreaksInNamesAndValues) {
  const std::string before = "[s]\r\nk=1\r\n";
  struct Case {
    std::string_view section, key, value;
  };
  const Case cases[] = {
      {"s", "k", "x\r\n[\xC3\xFC\xC1\xEE]\r\n0=calc"},  // [命令]
      {"s", "k", "x\ny"},
      {"s", "k", "x\ry"},
      {"s", "k\n[t]", "1"},
      {"s\r\nk2=2", "k", "1"},
  };
  // Each case runs alone and inside a batch; the refusal comes before the batch's copy is touched,
  // so the end reports success and writes nothing.
  for (bool batch : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.section) + "/" + std::string(c.key) + "=" + std::string(c.value));
      put(before);
      if (batch) beginConfigBatch(file_);
      EXPECT_FALSE(writeConfigItem(file_, c.section, c.key, c.value));
      if (batch) {
        EXPECT_TRUE(endConfigBatch(file_));
      }
      EXPECT_EQ(contents(), before);
    }
  }
  // Deleting by such a name finds nothing to delete and changes nothing either.
  EXPECT_FALSE(writeConfigItem(file_, "s\n", nullopt, nullopt));
  EXPECT_EQ(contents(), before);
}

TEST_F(ConfigItemTest, ABatchReplacesTheFileOnceAtItsEnd) {
  const std::string before = "[s]\r\nk=1\r\n\r\n[t]\r\n";
  put(before);
  // The file is read now; the writes below change only the batch's copy in memory.
  beginConfigBatch(file_);
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", "2"));
  beginConfigBatch(file_);  // nested: only the outermost end writes
  EXPECT_TRUE(writeConfigItem(file_, "t", "x", "3"));
  EXPECT_TRUE(writeConfigItem(file_, "u", "y", "4"));
  // This end only lowers the depth to 1; the copy stays in memory, and the result is true because
  // the file was readable.
  EXPECT_TRUE(endConfigBatch(file_));
  EXPECT_EQ(readConfigItem(file_, "s", "k"), "2") << "reads inside the batch see its writes";
  EXPECT_EQ(readConfigItem(" " + file_, "t", "x"), "3");
  EXPECT_EQ(contents(), before) << "nothing reaches the disk before the end";
  EXPECT_TRUE(endConfigBatch(file_));
  // The outer end writes all three changes in one replace; section u did not exist and is
  // appended.
  EXPECT_EQ(contents(), "[s]\r\nk=2\r\n\r\n[t]\r\nx=3\r\n[u]\r\ny=4\r\n");
  EXPECT_EQ(entryCount(), 1u);
  // After the end, writes go straight to the file again.
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", "5"));
  EXPECT_EQ(readConfigItem(file_, "s", "k"), "5");
  EXPECT_EQ(contents(), "[s]\r\nk=5\r\n\r\n[t]\r\nx=3\r\n[u]\r\ny=4\r\n");
}

TEST_F(ConfigItemTest, ABatchThatChangesNothingWritesNothing) {
  beginConfigBatch(file_);
  // Deleting from a missing file changes nothing, so the end writes nothing and no file appears.
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", nullopt));
  EXPECT_TRUE(endConfigBatch(file_));
  EXPECT_EQ(contents(), std::nullopt);
  put("[s]\nk = v\n");
  beginConfigBatch(file_);
  EXPECT_TRUE(writeConfigItem(file_, "s", "k", "v"));
  EXPECT_TRUE(endConfigBatch(file_));
  EXPECT_EQ(contents(), "[s]\nk = v\n");
}

TEST_F(ConfigItemTest, ABatchThatCannotBeStoredSaysSoAtItsEnd) {
  const std::string missingDir = gbk(dir_ / "missing" / "a.ini");
  // A file in a missing folder reads as empty, so the batch opens and the write succeeds; only the
  // replace at the end fails.
  beginConfigBatch(missingDir);
  EXPECT_TRUE(writeConfigItem(missingDir, "s", "k", "v"));
  EXPECT_FALSE(endConfigBatch(missingDir));
  const std::string directory = gbk(dir_);  // unreadable: nothing is written
  // The directory exists but cannot be read, so the batch refuses every write and its end reports
  // failure.
  beginConfigBatch(directory);
  EXPECT_FALSE(writeConfigItem(directory, "s", "k", "v"));
  EXPECT_FALSE(endConfigBatch(directory));
  EXPECT_FALSE(endConfigBatch(file_)) << "no batch is open";
  EXPECT_EQ(entryCount(), 0u);
}

}  // namespace
}  // namespace platform
