#pragma once
// The schemes of download addresses: one table, read by the recognition of
// an address (url.h), by the engine for the session that serves a task, by
// the HTTP transport for its default ports, and by the console program for
// what `get` takes and names.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "downlib/transport.h"
#include "downlib/url.h"

namespace dl {

using SessionFactory = std::unique_ptr<ProtocolSession> (*)(const TaskParam& param, const UrlParts& url);

struct Scheme {
  std::string_view text;  // "scheme://", lowercase
  int defaultPort;        // the port when the address names none (MMS: always)
  Protocol protocol;
  bool secure;            // over TLS
  // The session of a task for an address of this scheme; null for a scheme
  // that is recognised but has no transport (RTSP): its task fails with
  // "不支持的协议".
  SessionFactory makeSession;
};

// The one list of schemes, in the order of recognition (recognizeUrl).
inline constexpr Scheme kSchemes[] = {
    {"http://", 80, Protocol::http, false, makeHttpSession},
    {"ftp://", 21, Protocol::ftp, false, makeFtpSession},
    {"mms://", 1755, Protocol::mms, false, makeMmsSession},
    {"mmst://", 1755, Protocol::mms, false, makeMmsSession},
    {"rtsp://", 554, Protocol::rtsp, false, nullptr},
    {"https://", 443, Protocol::http, true, makeHttpSession},
};

// The first row of `protocol` that is secure as asked; null when the table
// has none (FTP over TLS).
constexpr const Scheme* findScheme(Protocol protocol, bool secure = false) {
  for (const Scheme& s : kSchemes)
    if (s.protocol == protocol && s.secure == secure) return &s;
  return nullptr;
}

// The row of a protocol that has one for certain (a default port, the HTTP
// transport's schemes). A row the table lacks is a fault of the program: in
// a constant expression it does not compile, at run time it throws
// std::logic_error, and never stands in for another scheme's row.
constexpr const Scheme& schemeOf(Protocol protocol, bool secure = false) {
  const Scheme* s = findScheme(protocol, secure);
  if (!s) throw std::logic_error("no row of the scheme table for this protocol and security");
  return *s;
}

// The scheme text of an HTTP address: "https://" or "http://".
constexpr std::string_view httpScheme(bool secure) { return schemeOf(Protocol::http, secure).text; }

// The row whose scheme is `name` ("mmst", any case, without "://"); null
// for a scheme the table does not hold.
const Scheme* schemeNamed(std::string_view name);

// The session for an address of `url`'s scheme; null for a scheme without
// a transport.
std::unique_ptr<ProtocolSession> makeProtocolSession(const TaskParam& param, const UrlParts& url);

// Whether the engine downloads `url` (GBK): an address it recognises, of a
// scheme with a transport.
bool isDownloadable(std::string_view url);

// The schemes with a transport as a usage text names them: "http://,
// https://, ftp://, mms:// or mmst://" (secure ones after their plain
// counterpart).
std::string downloadableSchemes();

}  // namespace dl
