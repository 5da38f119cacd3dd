#include "downlib/log_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/socket.h"

namespace dl {

std::string formatTimestamp(const platform::LocalTime& t) {
  std::string s = format("%d年%d月%d日", t.year, t.month, t.day);
  if (t.second != 0) {
    s += format("%d时%d分%d秒", t.hour, t.minute, t.second);
  } else if (t.minute != 0) {
    s += format("%d时%d分", t.hour, t.minute);
  } else if (t.hour != 0) {
    s += format("%d时", t.hour);
  }
  return s;
}

namespace {

struct CodeText {
  int code;
  std::string_view text;
};

// The engine's own codes.
constexpr CodeText kEngineCodes[] = {
    {platform::kSocketClosedByPeer, "有错误发生"},
    {-21, "读MMS数据错误"},
    {platform::kSocketReceiveTimedOut, "接收数据超时"},
    {platform::kSocketNotReady, "FD_ISSET 找不到需要的SOCK"},
    {-8, "接收数据错误"},
    {-7, "发送数据错误"},
    {platform::kSocketWaitTimedOut, "等待接收或发送数据超时"},
    {platform::kSocketSelectFailed, "等待接收或发送数据错误"},
    {-4, "空指针错误"},
    {-3, "设置或获得SOCK状态出错"},
    {-2, "位置错误"},
};

// Negated socket error numbers (Windows Sockets numbering on every system).
constexpr CodeText kSocketErrors[] = {
    {-6, "SELECT超时."},
    {-10093, "应用程序没有调用 WSAStartup，或者 WSAStartup 失败。"},
    {-10050, "套接字操作遇到了一个已死的网络。"},
    {-10014, "系统检测到在一个调用中尝试使用指针参数时的无效指针地址。"},
    {-10057, "由于套接字没有连接并且(当使用一个 sendto 调用发送数据报套接字时)没有提供地址，发送或接收数据的请求没有被接受"},
    {-10004, "一个封锁操作被对 WSACancelBlockingCall 的调用中断。"},
    {-10036, "目前正在执行一个阻挡性操作。"},
    {-10052, "当该操作在进行中，由于保持活动的操作检测到一个故障，该连接中断。"},
    {-10038, "在一个非套接字上尝试了一个操作。"},
    {-10045, "参考的对象类型不支持尝试的操作。"},
    {-10058, "由于以前的关闭调用，套接字在那个方向已经关闭，发送或接收数据的请求没有被接受。"},
    {-10035, "无法立即完成一个非阻挡性套接字操作。"},
    {-10040, "用户用于接收数据报的缓冲器比数据报小。"},
    {-10022, "过程调用无效。"},
    {-10053, "您的主机中的软件放弃了一个已建立的连接。"},
    {-10060, "由于连接方在一段时间后没有正确答复或连接的主机没有反应，连接尝试失败。"},
    {-10054, "远程主机强迫关闭了一个现有的连接。"},
};

}  // namespace

std::string_view errorText(int code) {
  for (const CodeText& c : kEngineCodes) {
    if (c.code == code) return c.text;
  }
  for (const CodeText& c : kSocketErrors) {
    if (c.code == code) return c.text;
  }
  return "未知错误";
}

std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, pattern, copy);
  va_end(copy);
  std::string out;
  if (n < 0) {
    va_end(args);
    return out;
  }
  if (static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace dl
