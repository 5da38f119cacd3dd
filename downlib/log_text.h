#pragma once
// The engine's log texts that are not tied to one protocol step, the
// timestamp of a log line, the texts of socket-layer codes, and the causes
// of failures that the task's events report (with their English texts for
// the console program).
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace dl {

// "%d年%d月%d日" followed by "%d时%d分%d秒", "%d时%d分" or "%d时" as far as the
// second, minute and hour are not zero.
std::string formatTimestamp(const platform::LocalTime& t);

// The same moment as "2026-12-13 05:07:09" (ISO 8601), for an English log.
std::string formatIsoTimestamp(const platform::LocalTime& t);

// A log line of the engine in English (log_texts_english.h): a text of that
// table with its values put into the English form, a socket-layer code's
// text as its English text; any other text (a request, an answer's header,
// a reason the system gave) as it is.
std::string englishLogText(std::string_view text);

// The printf conversions the engine's log texts hold; those ending in 'd'
// take a number.
inline constexpr std::string_view kLogConversions[] = {"%.*s", "%lld", "%d", "%s"};

// The text logged for a socket-layer code or a negated socket error number;
// "未知错误" for any other.
std::string_view errorText(int code);

// Why a step of a connection failed, as kEventRetry and
// kEventConnectionFailed report it (task_param.h): a socket-layer code or a
// negated socket error number (platform/socket.h), an HTTP status (100 to
// 599), one of the engine's causes below, or kCauseUnknown.
inline constexpr int kCauseUnknown = 0;
inline constexpr int kCauseHostNotFound = -101;
inline constexpr int kCauseProxyNotFound = -102;
inline constexpr int kCauseHeaderTooLong = -103;
inline constexpr int kCauseBadBody = -104;         // a body coding that cannot be read
inline constexpr int kCauseBadRedirect = -105;
inline constexpr int kCauseTooManyRedirects = -106;
inline constexpr int kCauseFileChanged = -107;     // another version answered a later request
inline constexpr int kCauseWrongRange = -108;      // an answer at a position with other bytes
inline constexpr int kCauseNoSize = -109;
inline constexpr int kCauseCannotCreateFile = -110;
inline constexpr int kCauseCannotWriteFile = -111;
inline constexpr int kCauseNameTaken = -112;       // no free automatic name left
inline constexpr int kCauseBytesPastEnd = -113;
inline constexpr int kCauseUnsupportedProtocol = -114;
inline constexpr int kCauseLoginFailed = -115;
inline constexpr int kCauseNoSuchFile = -116;
inline constexpr int kCauseUnexpectedAnswer = -117;
inline constexpr int kCauseNoResume = -118;        // the server cannot start at a position
inline constexpr int kCauseTlsFailed = -119;       // the TLS handshake failed or was cut short
inline constexpr int kCauseCertificateRefused = -120;
inline constexpr int kCauseProxyUnreachable = -121;  // no connection to the proxy
inline constexpr int kCauseProxyRefused = -122;      // the proxy refused a tunnel
inline constexpr int kCauseChecksumMismatch = -123;  // the whole file's digest is not the one given

// Notices at level 3 that a user should see even without the whole log: a
// redirect that left https for plain http, and a file fetched in parts
// over several connections from a server that names no version of it (no
// ETag, no date), so that a change of the file on the server meanwhile
// cannot be told.
inline constexpr std::string_view kNoticeHttpsToHttp = "redirected from https to plain http: the download is not encrypted";
inline constexpr std::string_view kNoticeNoValidator =
    "the server names no version of the file (no ETag, no date): its parts, fetched over several connections, "
    "could come from different versions";
inline constexpr std::string_view kNotices[] = {kNoticeHttpsToHttp, kNoticeNoValidator};

// The line (level 0) of each TLS handshake done, with the host: a full one,
// or one that resumed the session of an earlier connection to the server.
inline constexpr const char* kLogTlsFull = "TLS handshake with %s done, certificate verified, full handshake";
inline constexpr const char* kLogTlsResumed = "TLS handshake with %s done, certificate verified, session resumed";

// The cause in plain English, lowercase, without a final period: "connection
// refused", "404 Not Found", "host not found". "unknown error" for a code
// without a text of its own; "HTTP status N" for a status without a reason.
std::string causeText(int cause);

// The standard reason phrase of an HTTP status ("Not Found" for 404); empty
// for a status without one here.
std::string_view httpReason(int status);

// printf into a std::string.
std::string format(const char* pattern, ...);

}  // namespace dl
