#include "downlib/naming.h"

#include <gtest/gtest.h>

#include <string>

#include "downlib/http_header.h"
#include "platform/encoding.h"
#include "platform/path.h"

namespace dl {
namespace {

std::string inDir(const char* name) { return std::string("dir") + platform::kPathSeparator + name; }

struct RenameCase {
  const char* name;
  const char* next;  // nullptr: no automatic name
};

TEST(NextAutomaticName, ByTable) {
  const RenameCase cases[] = {
      {"a.exe", "a(1).exe"},       {"a(1).exe", "a(2).exe"},   {"x(9).zip", "x(10).zip"},
      {"x(98).zip", "x(99).zip"},  {"x(99).zip", nullptr},     {"a.tar.gz", "a(1).tar.gz"},
      {"noext", "noext(1)"},       {"a(123).zip", nullptr},    {"a().zip", nullptr},
      {"a(x).zip", "a(x).zip"},    {"a(0).zip", "a(0).zip"},   {"v1.0(3).zip", "v1(1).0(3).zip"},
  };
  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> next = nextAutomaticName(inDir(c.name));
    if (c.next == nullptr) {
      EXPECT_FALSE(next.has_value());
    } else {
      ASSERT_TRUE(next.has_value());
      EXPECT_EQ(*next, inDir(c.next));
    }
  }
}

TEST(NextAutomaticName, APathPastTheLimitIsRefused) {
  const std::string longDir(250, 'd');
  EXPECT_TRUE(nextAutomaticName(longDir + platform::kPathSeparator + "a.b").has_value());
  EXPECT_FALSE(nextAutomaticName(longDir + platform::kPathSeparator + "abcdef.zip").has_value());
}

TEST(IsDirectoryPath, EndsWithASeparator) {
  EXPECT_TRUE(isDirectoryPath(std::string("out") + platform::kPathSeparator));
  EXPECT_FALSE(isDirectoryPath("out"));
  EXPECT_FALSE(isDirectoryPath(""));
  // A GBK character whose trail byte is a backslash is not a separator.
  EXPECT_FALSE(isDirectoryPath("\xd5\x5c"));
}

struct DispositionCase {
  const char* value;
  const char* name;  // nullptr: falls back to the URL's name
};

TEST(DispositionFileName, OnlyASafeLastComponentByTable) {
  const DispositionCase cases[] = {
      {"attachment; filename=\"report.pdf\"", "report.pdf"},
      {"attachment; filename=plain.zip\r", "plain.zip"},
      {"attachment; filename=plain.zip", "plain.zip"},
      {"attachment; filename=\"../../etc/passwd\"", "passwd"},
      {"attachment; filename=\"..\\..\\boot.ini\"", "boot.ini"},
      {"attachment; filename=\"/abs/dir/\"", nullptr},
      {"attachment; filename=\"..\"", nullptr},
      {"attachment; filename=\".bashrc\"", nullptr},
      {"attachment; filename=\"a\x01.txt\"", nullptr},
      {"attachment; filename=\"c:x.txt\"", nullptr},
      {"attachment; filename=\"\"", nullptr},
      {"attachment; filename=\"unterminated", nullptr},
      {"inline", nullptr},
      {"attachment; filename=\"\xd6\xd0\xce\xc4.zip\"", "\xd6\xd0\xce\xc4.zip"},
      // A trail byte equal to '\\' belongs to its character: no separator.
      {"attachment; filename=\"\xd5\x5cx.zip\"", "\xd5\x5cx.zip"},
      // A lead byte pairs only with a valid trail byte: a separator, a
      // control byte or DEL after it stays what it is.
      {"attachment; filename=\"a\x81/b.zip\"", "b.zip"},
      {"attachment; filename=\"a\x81\x01z.bin\"", nullptr},
      {"attachment; filename=\"a\xd2\x7f.bin\"", nullptr},
      {"attachment; filename=\"end\x81\"", nullptr},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(c.value);
    const std::optional<std::string> name = dispositionFileName(c.value);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(*name, c.name);
    }
  }
}

struct TargetCase {
  const char* target;
  const char8_t* name;  // UTF-8; the engine holds it as GBK text
};

// The last path segment without query or fragment, decoded; UTF-8 names
// become GBK text; anything unsafe gives the fallback name.
TEST(NameFromTarget, DecodedLastSegmentByTable) {
  const TargetCase cases[] = {
      {"/dir/a%20b+c.zip", u8"a b c.zip"},
      {"http://host/dir/f.bin", u8"f.bin"},
      {"/get/file.tar.gz?version=2&x=/y", u8"file.tar.gz"},
      {"/f.bin#part", u8"f.bin"},
      {"/f.bin?#", u8"f.bin"},
      {"http://h/a/b.iso?u=/c/d.zip#e/f", u8"b.iso"},
      {"/%E4%B8%AD%E6%96%87.txt", u8"中文.txt"},
      {"/%E4%B8%AD%E6%96%87.txt?%E2%82%AC", u8"中文.txt"},
      {"/caf%C3%A9%20menu.pdf", u8"café menu.pdf"},
      // Outside GBK: Hangul and an emoji, held in four-byte GB18030 form.
      {"/%ED%95%9C%EA%B8%80.txt", u8"한글.txt"},
      {"/smile%F0%9F%98%80.png", u8"smile😀.png"},
      // Percent-encoded GBK, as older servers write names: kept as it is.
      {"/%D6%D0%CE%C4.zip", u8"中文.zip"},
      {"/dir/", u8"index.html"},
      {"/?x=1", u8"index.html"},
      {"/dir/..%2F..%2Fx", u8"index.html"},
      {"/.hidden", u8"index.html"},
      {"/..", u8"index.html"},
      {"/dir/a%81%0Az.bin", u8"index.html"},
      {"/a%0Ab.bin", u8"index.html"},
      {"/a%5Cb.bin", u8"index.html"},
      {"/%EF%BC%8F%C0%AF.bin", u8"index.html"},  // an overlong form is no UTF-8, nor GBK
      {"/con.txt", u8"index.html"},
      {"/LPT1", u8"index.html"},
      {"/trailing.", u8"index.html"},
      {"/console.txt", u8"console.txt"},
      // Superscript digits make device names too; another character after them does not.
      {"/COM%C2%B9.txt", u8"index.html"},
      {"/lpt%C2%B3", u8"index.html"},
      {"/COM%C2%B9x.txt", u8"COM¹x.txt"},
      // Characters that turn the text's direction: "exe.txt" shown for a .exe.
      {"/report%E2%80%AEtxt.exe", u8"index.html"},
      {"/a%E2%80%8Fb.txt", u8"index.html"},
      {"/a%E2%81%A6b.txt", u8"index.html"},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(platform::gbkToUtf8(nameFromTarget(c.target)), reinterpret_cast<const char*>(c.name));
    EXPECT_TRUE(isSafeFileName(nameFromTarget(c.target)));
  }
}

// A name longer than a file system holds (255 bytes as UTF-8) is shortened
// to fit, as browsers do, keeping its extension and whole characters.
TEST(NameFromTarget, ANameLongerThanAFileSystemHoldsIsShortenedKeepingItsExtension) {
  const std::string longest(251, 'a');
  std::string chinese;  // 85 three-byte characters: 255 bytes as UTF-8
  for (int i = 0; i < 85; ++i) chinese += "%E4%B8%AD";
  const struct {
    std::string target;
    size_t utf8Size;
    const char* ending;  // of the UTF-8 name
  } cases[] = {
      {"/" + longest + ".bin", 255, "a.bin"},
      {"/" + longest + "a.bin", 255, "a.bin"},
      {"/" + longest + longest + ".tar.gz", 255, "a.gz"},
      {"/" + chinese, 255, "\xE4\xB8\xAD"},
      {"/" + chinese + "%E4%B8%AD", 255, "\xE4\xB8\xAD"},
      // Cut at a character's end: 83 characters and ".txt" fit, 84 do not.
      {"/" + chinese + ".txt", 83 * 3 + 4, "\xE4\xB8\xAD.txt"},
      // No trailing dot or blank is left where the cut falls.
      {"/" + std::string(250, 'b') + "%20%20%20%20.mkv", 254, "b.mkv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.substr(c.target.size() - 20));
    const std::string name = platform::gbkToUtf8(nameFromTarget(c.target));
    EXPECT_EQ(name.size(), c.utf8Size);
    EXPECT_TRUE(name.ends_with(c.ending)) << name.substr(name.size() - 12);
    EXPECT_TRUE(isSafeFileName(nameFromTarget(c.target)));
  }
  const std::optional<std::string> name =
      dispositionFileName("attachment; filename*=UTF-8''" + longest + "aaaa.txt; filename=\"plain.txt\"");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(*name, std::string(251, 'a') + ".txt");
  // Refusals stay: a device name, a direction control.
  EXPECT_EQ(nameFromTarget("/CON.txt"), "index.html");
  EXPECT_EQ(nameFromTarget("/%E2%80%AE" + std::string(300, 'x') + ".txt"), "index.html");
}

// A name in raw UTF-8 bytes (what most servers send) is read as UTF-8; raw
// GBK bytes (older servers) stay GBK.
TEST(DispositionFileName, RawUtf8BytesAreReadAsUtf8) {
  const TargetCase cases[] = {
      {"attachment; filename=\"\xE5\x90\x8D\xE5\xAD\x97.bin\"", u8"名字.bin"},
      {"attachment; filename=\"\xd6\xd0\xce\xc4.zip\"", u8"中文.zip"},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.target);
    const std::optional<std::string> name = dispositionFileName(c.target);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(platform::gbkToUtf8(*name), reinterpret_cast<const char*>(c.name));
  }
}

TEST(DispositionFileName, AnExtendedNameWinsAndIsDecodedFromUtf8) {
  const TargetCase cases[] = {
      {"attachment; filename*=UTF-8''%E4%B8%AD%E6%96%87.zip", u8"中文.zip"},
      {"attachment; filename*=UTF-8'en'%ED%95%9C.txt; size=3", u8"한.txt"},
      {"attachment; filename*=iso-8859-1''caf%E9.txt", u8"café.txt"},
      {"attachment; filename*=UTF-8''..%2F..%2Fetc%2Fpasswd", u8"passwd"},
      // Unusable extended names fall back to the plain one.
      {"attachment; filename*=koi8-r''%C1.txt; filename=\"plain.txt\"", u8"plain.txt"},
      {"attachment; filename*=UTF-8''%C1%81.txt; filename=\"plain.txt\"", u8"plain.txt"},
      {"attachment; filename*=UTF-8''.hidden; filename=\"plain.txt\"", u8"plain.txt"},
      {"attachment; filename*=UTF-8''%0Abad.txt", nullptr},
  };
  // A byte that is no whole character is no name; 0x80 is one where the
  // system's text reads it as the euro sign (Windows' code page 936).
  const std::string euro = reinterpret_cast<const char*>(u8"€");
  EXPECT_EQ(isSafeFileName("\x80 rates.pdf"), platform::gbkToUtf8("\x80") == euro);
  EXPECT_FALSE(isSafeFileName("\x81 rates.pdf"));
  // A character that the program's text cannot hold so that it comes back
  // whole is '_'.
  const bool euroHeld = platform::gbkToUtf8(platform::utf8ToGbk(euro)) == euro;
  const std::optional<std::string> rates =
      dispositionFileName("attachment; filename=\"plain.zip\"; filename*=utf-8''%E2%82%AC%20rates.pdf");
  ASSERT_TRUE(rates.has_value());
  EXPECT_EQ(platform::gbkToUtf8(*rates), (euroHeld ? euro : "_") + " rates.pdf");
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.target);
    const std::optional<std::string> name = dispositionFileName(c.target);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      ASSERT_TRUE(name.has_value());
      EXPECT_EQ(platform::gbkToUtf8(*name), reinterpret_cast<const char*>(c.name));
    }
  }
}

}  // namespace
}  // namespace dl
