#include "downlib/log_text.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(platform::gbkToUtf8(errorText(-10061)), reinterpret_cast<const char*>(u8"由于目标计算机积极拒绝，无法连接。"));
}

}  // namespace
}  // namespace dl
