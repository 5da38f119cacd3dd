// The Wine prefix the Windows suites run in: made under zh_CN.UTF-8, so the
// ANSI and OEM code pages are 936 and GBK texts reach the Win32 "A" functions
// as Chinese; stdin is /dev/null, so nothing waits on a console.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

TEST(WineEnvironment, CodePagesAreGbk) {
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_EQ(GetOEMCP(), 936u);
}

TEST(WineEnvironment, AnsiTextConvertsAsGbk) {
  const std::string gbk = "英语";
  wchar_t wide[8] = {};
  int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, gbk.data(),
                              static_cast<int>(gbk.size()), wide, 8);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::wstring(wide, n), std::wstring(L"\u82F1\u8BED"));
}

TEST(WineEnvironment, StdinIsAtEndOfFile) {
  EXPECT_EQ(std::getchar(), EOF);
}

}  // namespace
