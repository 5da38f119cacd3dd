#include "downlib/naming.h"

#include <gtest/gtest.h>

#include <string>

#include "downlib/http_header.h"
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

TEST(NameFromTarget, DecodedLastComponent) {
  EXPECT_EQ(nameFromTarget("/dir/a%20b+c.zip").value_or("-"), "a b c.zip");
  EXPECT_EQ(nameFromTarget("http://host/dir/f.bin").value_or("-"), "f.bin");
  EXPECT_FALSE(nameFromTarget("/dir/").has_value());
  EXPECT_FALSE(nameFromTarget("/dir/..%2F..%2Fx").has_value());
  EXPECT_FALSE(nameFromTarget("/.hidden").has_value());
}

}  // namespace
}  // namespace dl
