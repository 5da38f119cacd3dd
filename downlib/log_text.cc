/*
 * Turns the engine's codes and log lines into text: Chinese timestamps and error texts for the
 * engine's own log, and ISO timestamps, cause texts and line translations for the console program.
 * Three code tables (engine codes, negated socket errors, failure causes) are searched in that
 * order by findCode. findCode serves errorText for the Chinese text and causeText for the English
 * one, while HTTP statuses have their own reason table. englishLogText first matches a line
 * exactly against the codes' Chinese texts, then against the printf patterns of kLogTexts. It uses
 * valuesOf to recover the values a pattern put in and writes them into the English form's holes.
 */
#include "downlib/log_text.h"

#include <cctype>
#include <cstdarg>
#include <optional>
#include <vector>
#include <cstdio>
#include <span>

#include "downlib/log_texts_english.h"
#include "platform/socket.h"

namespace dl {

// Each branch writes every unit above the lowest nonzero one, so a zero hour or minute still
// appears before a nonzero second: {2026,1,2,0,0,3} gives 2026年1月2日0时0分3秒, while {2026,1,2,5,0,0}
// stops at 5时.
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

// Fixed, zero-padded widths: {2026,1,2,5,7,9} gives 2026-01-02 05:07:09.
std::string formatIsoTimestamp(const platform::LocalTime& t) {
  return format("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

namespace {

// The values a printf pattern put into `text`, in order; nullopt when the
// text is not of the pattern. Each value runs to the next literal piece of
// the pattern (numbers: only digits and a sign).
std::optional<std::vector<std::string>> valuesOf(std::string_view pattern, std::string_view text) {
  std::vector<std::string> values;
  // Each pass consumes one literal piece and one conversion from the pattern, and the matching
  // stretch of text; a pattern without conversions just has to equal the text. Trace: pattern
  // 等待%d秒后重试 on 等待2秒后重试 takes 等待, reads the digits 2, then matches 秒后重试 as the final literal and
  // returns {"2"}.
  while (!pattern.empty()) {
    const size_t percent = pattern.find('%');
    const std::string_view literal = pattern.substr(0, percent);
    if (!text.starts_with(literal)) return std::nullopt;
    text.remove_prefix(literal.size());
    // No conversion left: the literal just matched was the pattern's tail, and the check after the
    // loop demands that the text ended there too.
    if (percent == std::string_view::npos) break;
    pattern.remove_prefix(percent);
    bool number = false, known = false;
    for (const std::string_view conversion : kLogConversions) {
      if (!pattern.starts_with(conversion)) continue;
      // Only %d and %lld end in 'd'. %.*s yields a single text value, since its precision argument
      // never appears in the formatted line.
      number = conversion.back() == 'd';
      known = true;
      pattern.remove_prefix(conversion.size());
      break;
    }
    // A % followed by anything not in kLogConversions means this pattern can never match.
    if (!known) return std::nullopt;
    // The literal that follows this conversion, up to the next % or the end of the pattern; only
    // text values use it as their stop.
    const std::string_view next = pattern.substr(0, pattern.find('%'));
    size_t end = 0;
    if (number) {
      // A number is a run of digits, with a minus sign allowed only as its first character; an
      // empty run means the text has no number at this point.
      while (end < text.size() &&
             (std::isdigit(static_cast<unsigned char>(text[end])) || (end == 0 && text[end] == '-'))) {
        ++end;
      }
      if (end == 0) return std::nullopt;
    } else {
      // A text runs to the next literal piece, or to the end.
      end = next.empty() ? text.size() : text.find(next);
      // The value stops at the first occurrence of the following literal; if that literal does not
      // occur, the text does not fit the pattern.
      if (end == std::string_view::npos) return std::nullopt;
    }
    values.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  // Leftover text after the whole pattern is a mismatch: 正在连接 [h:1]x against 正在连接 [%s:%d] fails
  // here once ] is consumed, so such a line stays untranslated.
  if (!text.empty()) return std::nullopt;
  return values;
}

// A code's log text (empty: the code logs "未知错误") and its English text.
struct CodeText {
  int code;
  // An empty text marks a code without a Chinese text of its own. findCode still finds it, so
  // causeText gets its English form while errorText falls back to 未知错误.
  std::string_view text;
  std::string_view english;
};

// The engine's own codes.
constexpr CodeText kEngineCodes[] = {
    {platform::kSocketClosedByPeer, "有错误发生", "the server closed the connection"},
    {-21, "读MMS数据错误", "cannot read the MMS data"},
    {platform::kSocketReceiveTimedOut, "接收数据超时", "no data within the receive time-out"},
    {platform::kSocketNotReady, "FD_ISSET 找不到需要的SOCK", "the socket is not ready"},
    {-8, "接收数据错误", "receive error"},
    {-7, "发送数据错误", "send error"},
    {platform::kSocketWaitTimedOut, "等待接收或发送数据超时", "timed out waiting to send"},
    {platform::kSocketSelectFailed, "等待接收或发送数据错误", "waiting for the socket failed"},
    {-4, "空指针错误", "internal error (null pointer)"},
    {-3, "设置或获得SOCK状态出错", "cannot set or read the socket's state"},
    {-2, "位置错误", "internal error (position)"},
    {platform::kSocketConnectTimedOut, "", "connection timed out"},
    {platform::kSocketFailed, "", "network error"},
    {platform::kSocketStopped, "", "stopped"},
};

// Negated socket error numbers (Windows Sockets numbering on every system).
constexpr CodeText kSocketErrors[] = {
    {-6, "SELECT超时.", "timed out"},
    {-10093, "应用程序没有调用 WSAStartup，或者 WSAStartup 失败。", "the socket library is not started"},
    {-10050, "套接字操作遇到了一个已死的网络。", "network is down"},
    {-10051, "向一个无法连接的网络尝试了一个套接字操作。", "network is unreachable"},
    {-10065, "套接字操作尝试一个无法连接的主机。", "host is unreachable"},
    {-10061, "由于目标计算机积极拒绝，无法连接。", "connection refused"},
    {-10014, "系统检测到在一个调用中尝试使用指针参数时的无效指针地址。", "bad address"},
    {-10057, "由于套接字没有连接并且(当使用一个 sendto 调用发送数据报套接字时)没有提供地址，发送或接收数据的请求没有被接受",
     "the socket is not connected"},
    {-10004, "一个封锁操作被对 WSACancelBlockingCall 的调用中断。", "interrupted"},
    {-10036, "目前正在执行一个阻挡性操作。", "an operation is in progress"},
    {-10052, "当该操作在进行中，由于保持活动的操作检测到一个故障，该连接中断。", "the network dropped the connection"},
    {-10038, "在一个非套接字上尝试了一个操作。", "not a socket"},
    {-10045, "参考的对象类型不支持尝试的操作。", "operation not supported"},
    {-10058, "由于以前的关闭调用，套接字在那个方向已经关闭，发送或接收数据的请求没有被接受。",
     "the connection is shut down"},
    {-10035, "无法立即完成一个非阻挡性套接字操作。", "the operation would block"},
    {-10040, "用户用于接收数据报的缓冲器比数据报小。", "message too long"},
    {-10022, "过程调用无效。", "invalid argument"},
    {-10053, "您的主机中的软件放弃了一个已建立的连接。", "connection aborted"},
    {-10060, "由于连接方在一段时间后没有正确答复或连接的主机没有反应，连接尝试失败。", "connection timed out"},
    {-10054, "远程主机强迫关闭了一个现有的连接。", "connection reset by peer"},
    {-10056, "", "already connected"},
};

// The engine's causes of failures.
constexpr CodeText kCauses[] = {
    {kCauseHostNotFound, "", "host not found"},
    {kCauseProxyNotFound, "", "proxy host not found"},
    {kCauseHeaderTooLong, "", "the server's answer header is too long"},
    {kCauseBadBody, "", "the server's answer is in a coding that cannot be read"},
    {kCauseBadRedirect, "", "a redirect that cannot be followed"},
    {kCauseTooManyRedirects, "", "too many redirects"},
    {kCauseFileChanged, "", "the file changed on the server during the download"},
    {kCauseWrongRange, "", "the server did not send the part asked for"},
    {kCauseNoSize, "", "the server did not tell the file's size"},
    {kCauseCannotCreateFile, "", "cannot create the file"},
    {kCauseCannotWriteFile, "", "cannot write the file"},
    {kCauseNameTaken, "", "no free file name left"},
    {kCauseBytesPastEnd, "", "the server sent more bytes than it announced"},
    {kCauseUnsupportedProtocol, "", "unsupported protocol"},
    {kCauseLoginFailed, "", "login failed"},
    {kCauseNoSuchFile, "", "no such file on the server"},
    {kCauseUnexpectedAnswer, "", "unexpected answer from the server"},
    {kCauseNoResume, "", "the server cannot send from a position"},
    {kCauseTlsFailed, "", "the TLS handshake failed"},
    {kCauseCertificateRefused, "", "the server's certificate is refused"},
    {kCauseProxyUnreachable, "", "cannot connect to the proxy"},
    {kCauseProxyRefused, "", "the proxy refused the tunnel"},
    {kCauseChecksumMismatch, "", "the file's checksum does not match"},
};

// Reason phrases of HTTP statuses (RFC 9110).
struct StatusReason {
  int status;
  std::string_view reason;
};
// Only the statuses listed have a reason. For any other status, such as 299, httpReason returns
// empty and causeText writes "HTTP status 299".
constexpr StatusReason kHttpReasons[] = {
    {200, "OK"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {511, "Network Authentication Required"},
};

// Returns the first entry with the code, searching engine codes, then socket errors, then causes,
// so a code found in two tables resolves to the earlier table. The pointer refers into a static
// table; nullptr when no table holds the code.
const CodeText* findCode(int code) {
  for (std::span<const CodeText> table : {std::span<const CodeText>(kEngineCodes),
                                          std::span<const CodeText>(kSocketErrors), std::span<const CodeText>(kCauses)}) {
    for (const CodeText& c : table)
      if (c.code == code) return &c;
  }
  return nullptr;
}

}  // namespace

// Exact texts are tried first because code texts, such as errorText(-10061), are whole lines
// without conversions. Entries with an empty text are skipped so that an empty line is not turned
// into a code's English text. kCauses is not searched, since none of its entries has a Chinese
// text.
std::string englishLogText(std::string_view text) {
  for (std::span<const CodeText> table : {std::span<const CodeText>(kEngineCodes),
                                          std::span<const CodeText>(kSocketErrors)}) {
    for (const CodeText& c : table)
      if (!c.text.empty() && c.text == text) return std::string(c.english);
  }
  // Of the patterns that match, the longest: "服务器不接受 %s" also matches
  // what "服务器不接受 %s, 该连接结束" wrote.
  const LogTextPair* best = nullptr;
  std::optional<std::vector<std::string>> values;
  for (const LogTextPair& pair : kLogTexts) {
    // Patterns no longer than the best so far are skipped before matching, and at equal length the
    // earlier entry keeps its place. Length is in bytes of the pattern, so 服务器不接受 REST 0 beats
    // 服务器不接受 %s for that exact line.
    if (best != nullptr && pair.chinese.size() <= best->chinese.size()) continue;
    std::optional<std::vector<std::string>> found = valuesOf(pair.chinese, text);
    if (!found) continue;
    best = &pair;
    values = std::move(found);
  }
  if (best != nullptr) {
    std::string out;
    std::string_view english = best->english;
    size_t next = 0;
    for (size_t hole = english.find("{}"); hole != std::string_view::npos; hole = english.find("{}")) {
      out += english.substr(0, hole);
      if (next < values->size()) out += (*values)[next++];
      english.remove_prefix(hole + 2);
    }
    return out + std::string(english);
  }
  return std::string(text);
}

// Causes and entries with empty texts fall back to 未知错误, so a cause never gets a Chinese log text
// of its own.
std::string_view errorText(int code) {
  const CodeText* c = findCode(code);
  return c != nullptr && !c->text.empty() ? c->text : "未知错误";
}

std::string_view httpReason(int status) {
  for (const StatusReason& r : kHttpReasons)
    if (r.status == status) return r.reason;
  return {};
}

std::string causeText(int cause) {
  // Values 100 to 599 are taken as HTTP statuses before any table lookup, so a table entry in that
  // range would never be reached.
  if (cause >= 100 && cause <= 599) {
    const std::string_view reason = httpReason(cause);
    return reason.empty() ? "HTTP status " + std::to_string(cause) : std::to_string(cause) + " " + std::string(reason);
  }
  const CodeText* c = findCode(cause);
  // kCauseUnknown (0) is in no table and lands here as unknown error.
  return c != nullptr ? std::string(c->english) : "unknown error";
}

// The first vsnprintf works on a copy of the argument list, because a va_list consumed by one call
// cannot be reused; args stays untouched for a possible second call. n is the full formatted
// length without the terminator, however much of it fit.
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  char small[512];
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(small, sizeof small, pattern, copy);
  va_end(copy);
  std::string out;
  // A negative n is a formatting failure; the result is then an empty string.
  if (n < 0) {
    va_end(args);
    return out;
  }
  // Results under 512 bytes come straight from the stack buffer. A 600-byte result gives n = 600:
  // the string grows to 601 so vsnprintf has room for its terminator, is filled from the untouched
  // args, then is cut back to 600.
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
