/*
 * Checks the log texts against fixed examples: the Chinese timestamp's dropped units, the Chinese
 * and English texts of codes and causes, and englishLogText on sample lines. The engine's Chinese
 * texts are GBK bytes, so comparisons first convert them with platform::gbkToUtf8 against u8
 * literals. The last test formats every kLogTexts pattern with dummy values and requires an
 * all-ASCII English result. When MUXBRISK_DOWNLIB_SOURCES is defined, that test also scans the
 * engine's .cc files, and each non-ASCII string literal must then be a table text.
 */
#include "downlib/log_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "downlib/log_texts_english.h"

#include "platform/encoding.h"
#include "platform/socket.h"

namespace dl {
namespace {

struct TimestampCase {
  platform::LocalTime time;
  const char8_t* utf8;
};

TEST(FormatTimestamp, DropsTrailingZeroUnits) {
  const TimestampCase cases[] = {
      {{2026, 12, 13, 5, 7, 9}, u8"2026年12月13日5时7分9秒"},
      {{2026, 1, 2, 5, 7, 0}, u8"2026年1月2日5时7分"},
      {{2026, 1, 2, 5, 0, 0}, u8"2026年1月2日5时"},
      {{2026, 1, 2, 0, 0, 0}, u8"2026年1月2日"},
      {{2026, 1, 2, 0, 0, 3}, u8"2026年1月2日0时0分3秒"},
  };
  for (const TimestampCase& c : cases) {
    SCOPED_TRACE(c.time.second);
    EXPECT_EQ(platform::gbkToUtf8(formatTimestamp(c.time)), reinterpret_cast<const char*>(c.utf8));
  }
}

// -10056 has an entry with an empty text, so it gives 未知错误 just like the codes -1 and -12345.
TEST(ErrorText, EngineCodesSocketErrorsAndTheRest) {
  struct Case {
    int code;
    const char8_t* utf8;
  } cases[] = {
      {platform::kSocketClosedByPeer, u8"有错误发生"},
      {platform::kSocketReceiveTimedOut, u8"接收数据超时"},
      {platform::kSocketWaitTimedOut, u8"等待接收或发送数据超时"},
      {platform::kSocketSelectFailed, u8"等待接收或发送数据错误"},
      {platform::kSocketNotReady, u8"FD_ISSET 找不到需要的SOCK"},
      {-10054, u8"远程主机强迫关闭了一个现有的连接。"},
      {-10060, u8"由于连接方在一段时间后没有正确答复或连接的主机没有反应，连接尝试失败。"},
      {-10056, u8"未知错误"},
      {-1, u8"未知错误"},
      {-12345, u8"未知错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(platform::gbkToUtf8(errorText(c.code)), reinterpret_cast<const char*>(c.utf8));
  }
}

// 299 lies in the status range but has no reason, so it takes the HTTP status form; kCauseUnknown
// and -12345 fall through every table.
TEST(CauseText, SocketErrorsStatusesAndTheEnginesCausesInEnglish) {
  struct Case {
    int cause;
    const char* text;
  } cases[] = {
      {-10061, "connection refused"},
      {-10054, "connection reset by peer"},
      {-10065, "host is unreachable"},
      {platform::kSocketConnectTimedOut, "connection timed out"},
      {platform::kSocketReceiveTimedOut, "no data within the receive time-out"},
      {platform::kSocketClosedByPeer, "the server closed the connection"},
      {kCauseHostNotFound, "host not found"},
      {kCauseNoSize, "the server did not tell the file's size"},
      {404, "404 Not Found"},
      {503, "503 Service Unavailable"},
      {299, "HTTP status 299"},
      {kCauseUnknown, "unknown error"},
      {-12345, "unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    EXPECT_EQ(causeText(c.cause), c.text);
  }
  // The causes have no log text of their own: the log keeps its lines.
  EXPECT_EQ(platform::gbkToUtf8(errorText(kCauseHostNotFound)), reinterpret_cast<const char*>(u8"未知错误"));
  // A socket error keeps its Chinese text, unlike the causes just above.
  EXPECT_EQ(platform::gbkToUtf8(errorText(-10061)), reinterpret_cast<const char*>(u8"由于目标计算机积极拒绝，无法连接。"));
}

// The console program's log: each table text with its values in English,
// ISO dates, and other lines as they are.
TEST(EnglishLog, TextsWithTheirValuesAndIsoDates) {
  // The lines are built with format, so they are exactly what the engine would write. The %.*s
  // case passes 11 with example.com, and that string is the value that comes back in the English
  // line.
  const struct {
    std::string chinese;
    const char* english;
  } cases[] = {
      {format("正在连接 [%s:%d]", "127.0.0.1", 8080), "connecting to [127.0.0.1:8080]"},
      {format("等待%d秒后重试", 2), "retrying in 2 s"},
      {format("继续下载未完成的文件, 已有%lld字节", 1234567LL), "continuing the partial file, 1234567 bytes there"},
      {format("代理服务器拒绝建立到 [%.*s] 的隧道: %d %s", 11, "example.com", 407, "Proxy Authentication Required"),
       "the proxy refused a tunnel to [example.com]: 407 Proxy Authentication Required"},
      {format("服务器跳过了第%lld至%lld个数据包, 文件不完整", 3LL, 7LL),
       "the server skipped packets 3 to 7: the file is incomplete"},
      {"不支持的协议", "unsupported protocol"},
      {std::string(errorText(-10061)), "connection refused"},
      {"GET /f.bin HTTP/1.1\r\nHost: h\r\n\r\n", "GET /f.bin HTTP/1.1\r\nHost: h\r\n\r\n"},
      {format("正在连接 [%s:%d]x", "h", 1), nullptr},
  };
  // A null english means the line must come back unchanged. The trailing x after the closing
  // bracket keeps 正在连接 [%s:%d] from matching, and the request header matches no text at all.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::gbkToUtf8(c.chinese));
    EXPECT_EQ(englishLogText(c.chinese), c.english ? std::string(c.english) : c.chinese);
  }
  EXPECT_EQ(formatIsoTimestamp({2026, 1, 2, 5, 7, 9}), "2026-01-02 05:07:09");
}

// Every text of the table, formatted with values of its kinds, comes back
// in English with no Chinese left; and every Chinese text in the engine's
// sources is one of the table's (or of the codes' tables).
TEST(EnglishLog, EveryEngineTextHasItsEnglishForm) {
  // Each pattern becomes a line with 42 for conversions ending in d and v for the others,
  // mirroring what valuesOf reads as numbers and texts.
  for (const LogTextPair& pair : kLogTexts) {
    SCOPED_TRACE(platform::gbkToUtf8(std::string(pair.chinese)));
    std::string text(pair.chinese);
    for (const std::string_view conversion : kLogConversions) {
      for (size_t at = text.find(conversion); at != std::string::npos; at = text.find(conversion)) {
        text.replace(at, conversion.size(), conversion.back() == 'd' ? "42" : "v");
      }
    }
    const std::string english = englishLogText(text);
    // Unchanged output means the pattern did not match its own formatted line. The ASCII check
    // catches Chinese left in an English form, or a shorter pattern whose text value swallowed
    // Chinese bytes.
    EXPECT_NE(english, text);
    EXPECT_TRUE(std::all_of(english.begin(), english.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << english;
  }
#ifdef MUXBRISK_DOWNLIB_SOURCES
  namespace fs = std::filesystem;
  const fs::path folder = MUXBRISK_DOWNLIB_SOURCES;
  // Without the sources at hand the scan is skipped rather than failed.
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no sources at " << folder;
  // Matches a double-quoted literal on one line, allowing escaped characters; group 1 is its
  // content without the quotes.
  const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
  int checked = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // Tests and log_text.cc are left out, because log_text.cc's code tables hold Chinese texts
    // that kLogTexts does not contain.
    if (e.path().extension() != ".cc" || name.ends_with("_test.cc") || name == "log_text.cc") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(source.begin(), source.end(), literal), end; m != end; ++m) {
      const std::string utf8 = (*m)[1];
      if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) continue;
      ++checked;
      // The sources are read as UTF-8 while the table holds GBK, so each literal is converted
      // before the comparison.
      const std::string gbk = platform::utf8ToGbk(utf8);
      const bool known = std::any_of(std::begin(kLogTexts), std::end(kLogTexts),
                                     [&](const LogTextPair& p) { return p.chinese == gbk; });
      EXPECT_TRUE(known) << name << ": " << utf8;
    }
  }
  // Guards against a scan that silently checks almost nothing, for instance because it read the
  // wrong folder.
  EXPECT_GT(checked, 50);
#endif
}

}  // namespace
}  // namespace dl
