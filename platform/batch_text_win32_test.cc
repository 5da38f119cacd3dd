// The batch text in the console's code page: what the code page holds is
// written as it is, every other run of characters as a variable.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/batch_file.h"
#include "platform/batch_text_win32.h"
#include "platform/encoding.h"

namespace platform {
namespace {

std::string gbk(const char8_t* s) { return utf8ToGbk(reinterpret_cast<const char*>(s)); }

TEST(ConsoleBatchText, WritesWhatTheCodePageCannotHoldAsVariables) {
  struct Case {
    unsigned codePage;
    std::string text;  // GBK
    std::string bytes;
    std::vector<std::pair<std::wstring, std::wstring>> variables;
  };
  const Case cases[] = {
      // Code page 936 holds every GBK character: the bytes stay as they are.
      {936, gbk(u8"ffmpeg -i \"C:\\影片 目录\\a&b 100%%.mkv\" title=\"国语（Mandarin）\"\r\nPause"),
       gbk(u8"ffmpeg -i \"C:\\影片 目录\\a&b 100%%.mkv\" title=\"国语（Mandarin）\"\r\nPause"), {}},
      // Korean, Spanish and German letters are not in it; a run that comes
      // again takes the same variable.
      {936, gbk(u8"ffmpeg -i \"C:\\영화\\파일 1.mkv\" \"C:\\영화\\파일 1_out.mkv\""),
       "ffmpeg -i \"C:\\%MUXBRISK_TEXT1%\\%MUXBRISK_TEXT2% 1.mkv\" \"C:\\%MUXBRISK_TEXT1%\\%MUXBRISK_TEXT2% 1_out.mkv\"",
       {{L"MUXBRISK_TEXT1", L"영화"}, {L"MUXBRISK_TEXT2", L"파일"}}},
      {936, gbk(u8"Año Schön 第1集"), gbk(u8"A%MUXBRISK_TEXT1%o Sch%MUXBRISK_TEXT2%n 第1集"),
       {{L"MUXBRISK_TEXT1", L"ñ"}, {L"MUXBRISK_TEXT2", L"ö"}}},
      // A character outside the Basic Multilingual Plane stays whole.
      {936, gbk(u8"a😀b"), "a%MUXBRISK_TEXT1%b", {{L"MUXBRISK_TEXT1", L"😀"}}},
      // A Western console holds ñ and ö but no Chinese.
      {850, gbk(u8"Año 影片.mkv"), "A\xa4o %MUXBRISK_TEXT1%.mkv", {{L"MUXBRISK_TEXT1", L"影片"}}},
      // A UTF-8 console holds everything.
      {65001, gbk(u8"영화 影片"), reinterpret_cast<const char*>(u8"영화 影片"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(gbkToUtf8(c.text));
    const ConsoleBatchText got = consoleBatchText(c.text, c.codePage);
    EXPECT_EQ(got.bytes, c.bytes);
    EXPECT_EQ(got.variables, c.variables);
  }
}

// A batch file run without variables of its own (the update script) is
// written in the console's code page too, or not at all when a character
// would need a variable.
TEST(ConsoleBatchBytes, TheConsolesCodePageOrNothing) {
  const std::string chinese = gbk(u8"Del \"C:\\影片 工具\\muxbrisk.exe\"");
  const ConsoleBatchText inConsole = consoleBatchText(chinese, GetOEMCP());
  if (inConsole.variables.empty()) EXPECT_EQ(consoleBatchBytes(chinese), inConsole.bytes);
  else EXPECT_FALSE(consoleBatchBytes(chinese));
  if (GetOEMCP() == 936) EXPECT_EQ(consoleBatchBytes(chinese), chinese);
  EXPECT_FALSE(consoleBatchBytes(gbk(u8"Del \"C:\\영화\\muxbrisk.exe\"")));
}

}  // namespace
}  // namespace platform
