#include "cli/get_status.h"

#include <initializer_list>
#include <string_view>

#include "cli/command.h"
#include "downlib/log_text.h"
#include "platform/socket.h"

namespace cli {

namespace {

// A class of outcomes, its status (curl's where curl has one) and its line
// in the usage text.
struct StatusClass {
  int status;
  std::string_view help;
};

enum class Kind { other, usage, local, proxyName, hostName, connection, timeout, tls, certificate, server,
                  incomplete, checksum, interrupted };

struct KindStatus {
  Kind kind;
  StatusClass status;
};

// The one table of get's statuses, in the order the usage text lists them.
constexpr KindStatus kStatuses[] = {
    {Kind::other, {kFailure, "another failure (an unsupported protocol, an answer not understood)"}},
    {Kind::usage, {kBadUsage, "bad usage: nothing was fetched"}},
    {Kind::proxyName, {5, "the proxy: its name does not resolve, no connection to it, or it refused"}},
    {Kind::hostName, {6, "the server's host name does not resolve"}},
    {Kind::connection, {7, "no connection, or it broke (refused, reset, unreachable)"}},
    {Kind::incomplete, {18, "the file is incomplete (changed on the server, cut short)"}},
    {Kind::server, {22, "the server refused (HTTP 4xx or 5xx, FTP login or file refused)"}},
    {Kind::local, {23, "the local file cannot be created or written"}},
    {Kind::timeout, {28, "a time-out"}},
    {Kind::checksum, {32, "the file's checksum does not match (--checksum; nothing is kept)"}},
    {Kind::tls, {35, "the TLS handshake failed"}},
    {Kind::certificate, {60, "the server's certificate is refused"}},
    {Kind::interrupted, {kInterrupted, "stopped by Ctrl+C"}},
};

Kind kindOf(int cause) {
  if (cause >= 100 && cause <= 599) return Kind::server;
  switch (cause) {
    case dl::kCauseProxyNotFound:
    case dl::kCauseProxyUnreachable:
    case dl::kCauseProxyRefused: return Kind::proxyName;
    case dl::kCauseHostNotFound: return Kind::hostName;
    case dl::kCauseCannotCreateFile:
    case dl::kCauseCannotWriteFile:
    case dl::kCauseNameTaken: return Kind::local;
    case dl::kCauseLoginFailed:
    case dl::kCauseNoSuchFile:
    case dl::kCauseBadRedirect:
    case dl::kCauseTooManyRedirects: return Kind::server;
    case dl::kCauseTlsFailed: return Kind::tls;
    case dl::kCauseCertificateRefused: return Kind::certificate;
    case dl::kCauseChecksumMismatch: return Kind::checksum;
    case dl::kCauseUnknown:
    case dl::kCauseFileChanged:
    case dl::kCauseWrongRange:
    case dl::kCauseBytesPastEnd:
    case dl::kCauseNoSize:
    case dl::kCauseNoResume:
    case dl::kCauseBadBody:
    case platform::kSocketClosedByPeer: return Kind::incomplete;
    case platform::kSocketConnectTimedOut:
    case platform::kSocketReceiveTimedOut:
    case platform::kSocketWaitTimedOut:
    case -10060: return Kind::timeout;  // WSAETIMEDOUT
    default: break;
  }
  // The socket layer's codes and negated socket error numbers.
  if (cause < 0 && cause > -100) return Kind::connection;
  if (cause <= -10000 && cause > -12000) return Kind::connection;
  return Kind::other;
}

}  // namespace

int getExitStatusOf(int cause) {
  const Kind kind = kindOf(cause);
  for (const KindStatus& s : kStatuses)
    if (s.kind == kind) return s.status.status;
  return kFailure;
}

std::string getExitStatusHelp() {
  std::string text = "  0  every file is complete\n";
  for (const KindStatus& s : kStatuses) {
    std::string number = std::to_string(s.status.status);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    text += number + "  " + std::string(s.status.help) + "\n";
  }
  return text;
}

}  // namespace cli
