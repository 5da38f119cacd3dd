#include "downlib/url.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "downlib/http_header.h"
#include "downlib/schemes.h"
#include "platform/socket.h"
#include "text/ascii.h"

namespace dl {

namespace {

// The sum of the character codes at positions [from, to] of the lowercased
// text; -1 when the text is shorter.
constexpr int codeSum(std::string_view lower, size_t from, size_t to) {
  if (lower.size() <= to) return -1;
  int sum = 0;
  for (size_t i = from; i <= to; ++i) sum += static_cast<unsigned char>(lower[i]);
  return sum;
}

// What recognition reads of each row of kSchemes, copied from it as the
// program compiles. The table also names each scheme's session factory, and
// these readers, which the fuzz targets link without the transports, must
// not refer to them at run time.
struct SchemeSyntax {
  std::string_view text;
  int defaultPort = 0;
  Protocol protocol = Protocol::http;
  bool secure = false;
};
constexpr std::array<SchemeSyntax, std::size(kSchemes)> kSchemeSyntax = [] {
  std::array<SchemeSyntax, std::size(kSchemes)> rows{};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i] = {kSchemes[i].text, kSchemes[i].defaultPort, kSchemes[i].protocol, kSchemes[i].secure};
  }
  return rows;
}();

// The row that `url` starts with: a secure one exactly, the others by the
// character sums that recognizeUrl describes. A failed row falls through to
// the next one.
const SchemeSyntax* recognizeScheme(std::string_view url) {
  const std::string lower = text::lowerAscii(url.substr(0, 8));
  if (lower.empty()) return nullptr;
  const SchemeSyntax* const end = kSchemeSyntax.end();
  for (const SchemeSyntax& e : kSchemeSyntax) {
    if (e.secure && std::string_view(lower).substr(0, e.text.size()) == e.text) return &e;
  }
  const SchemeSyntax* entry = std::find_if(kSchemeSyntax.begin(), end,
                                           [&](const SchemeSyntax& e) { return e.text[0] == lower[0]; });
  for (; entry != end; ++entry) {
    if (entry->secure) continue;
    const size_t last = entry->text.size() - 1;
    if (codeSum(lower, 1, last) == codeSum(entry->text, 1, last)) return entry;
  }
  return nullptr;
}

// A byte that may stand in a host name: an ASCII letter or digit, '-', '.'
// or '_'. Anything else (a NUL, a blank, a byte of another alphabet) would
// name one host to the resolver and another to the certificate's check.
constexpr bool isHostNameByte(char c) { return text::isAsciiAlnum(c) || c == '-' || c == '.' || c == '_'; }

std::optional<int> parsePort(std::string_view digits) {
  const std::optional<int64_t> n = parseDecimal(digits);
  if (!n || *n < 1 || *n > 65535) return std::nullopt;
  return static_cast<int>(*n);
}

}  // namespace

bool holdsControlOrBlank(std::string_view text) {
  for (const unsigned char c : text)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

std::optional<UrlParts> recognizeUrl(std::string_view url) {
  if (holdsControlOrBlank(url)) return std::nullopt;
  const SchemeSyntax* scheme = recognizeScheme(url);
  if (!scheme) return std::nullopt;
  const std::string_view rest = url.substr(scheme->text.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  UrlParts parts;
  parts.protocol = scheme->protocol;
  parts.secure = scheme->secure;
  parts.port = scheme->defaultPort;
  parts.hostPart = std::string(rest.substr(0, slash));
  parts.path = std::string(rest.substr(slash));
  const std::optional<HostAndPort> host = splitHostPort(parts.hostPart);
  if (!host || host->host.empty()) return std::nullopt;
  if (host->port != 0) parts.port = host->port;
  return parts;
}

std::optional<HostAndPort> splitHostPort(std::string_view hostPart) {
  const size_t at = hostPart.rfind('@');
  if (at != std::string_view::npos) hostPart.remove_prefix(at + 1);
  HostAndPort out;
  std::string_view afterHost;
  if (!hostPart.empty() && hostPart[0] == '[') {
    const size_t close = hostPart.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(hostPart.substr(1, close - 1));
    if (!platform::isIpv6Address(out.host)) return std::nullopt;
    out.bracketed = true;
    afterHost = hostPart.substr(close + 1);
    if (!afterHost.empty() && afterHost[0] != ':') return std::nullopt;
  } else {
    const size_t colon = hostPart.find(':');
    out.host = std::string(hostPart.substr(0, colon));
    if (!std::all_of(out.host.begin(), out.host.end(), isHostNameByte)) return std::nullopt;
    if (colon != std::string_view::npos) afterHost = hostPart.substr(colon);
  }
  if (!afterHost.empty()) {
    const std::optional<int> port = parsePort(afterHost.substr(1));
    if (!port) return std::nullopt;
    out.port = *port;
  }
  return out;
}

std::string hostName(std::string_view hostPart) {
  const std::optional<HostAndPort> split = splitHostPort(hostPart);
  return split ? split->host : std::string();
}

std::string hostForUrl(std::string_view host) {
  return platform::isIpv6Address(host) ? "[" + std::string(host) + "]" : std::string(host);
}

std::string addressWithoutLogin(std::string_view url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  const size_t hostFrom = scheme + 3;
  const size_t slash = url.find('/', hostFrom);
  const size_t at = url.substr(0, slash).rfind('@');
  if (at == std::string_view::npos || at < hostFrom) return std::string(url);
  return std::string(url.substr(0, hostFrom)) + std::string(url.substr(at + 1));
}

std::string addressForLog(std::string_view url) {
  const size_t scheme = url.find("://");
  const size_t hostFrom = url.substr(0, 2) == "//" ? 2 : scheme == std::string_view::npos ? std::string_view::npos
                                                                                            : scheme + 3;
  if (hostFrom == std::string_view::npos) return std::string(url);
  const size_t end = url.find_first_of("/?#", hostFrom);
  const std::string_view authority = url.substr(hostFrom, end == std::string_view::npos ? end : end - hostFrom);
  const size_t at = authority.rfind('@');
  const size_t colon = authority.find(':');
  if (at == std::string_view::npos || colon == std::string_view::npos || colon > at) return std::string(url);
  return std::string(url.substr(0, hostFrom + colon + 1)) + "******" + std::string(url.substr(hostFrom + at));
}

namespace {

// The five parts of a URI reference, split as RFC 3986 appendix B's
// expression splits it; a part that is absent is nullopt (an empty one is
// there, and empty).
struct ReferenceParts {
  std::optional<std::string_view> scheme, authority;
  std::string_view path;
  std::optional<std::string_view> query, fragment;
};

ReferenceParts splitReference(std::string_view r) {
  ReferenceParts p;
  if (const size_t hash = r.find('#'); hash != std::string_view::npos) {
    p.fragment = r.substr(hash + 1);
    r = r.substr(0, hash);
  }
  if (const size_t question = r.find('?'); question != std::string_view::npos) {
    p.query = r.substr(question + 1);
    r = r.substr(0, question);
  }
  if (const size_t colon = r.find(':'); colon != std::string_view::npos && colon > 0 &&
                                        r.substr(0, colon).find('/') == std::string_view::npos) {
    p.scheme = r.substr(0, colon);
    r.remove_prefix(colon + 1);
  }
  if (r.substr(0, 2) == "//") {
    r.remove_prefix(2);
    const size_t slash = r.find('/');
    p.authority = r.substr(0, slash);
    r = slash == std::string_view::npos ? std::string_view() : r.substr(slash);
  }
  p.path = r;
  return p;
}

// RFC 3986 section 5.2.4: the path without its "." and ".." segments.
std::string removeDotSegments(std::string_view in) {
  std::string out;
  const auto dropLastSegment = [&out] {
    const size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../") {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const size_t next = in.find('/', 1);
      out.append(in.substr(0, next));
      in = next == std::string_view::npos ? std::string_view() : in.substr(next);
    }
  }
  return out;
}

}  // namespace

std::string resolveReference(std::string_view base, std::string_view reference) {
  const ReferenceParts b = splitReference(base);
  const ReferenceParts r = splitReference(reference);
  std::optional<std::string_view> scheme = b.scheme, authority = b.authority, query = r.query;
  std::string path;
  if (r.scheme) {
    scheme = r.scheme;
    authority = r.authority;
    path = removeDotSegments(r.path);
  } else if (r.authority) {
    authority = r.authority;
    path = removeDotSegments(r.path);
  } else if (r.path.empty()) {
    path = std::string(b.path);
    if (!r.query) query = b.query;
  } else if (r.path[0] == '/') {
    path = removeDotSegments(r.path);
  } else {
    // Beside base's last segment; "/" stands for the empty path of an
    // address with an authority.
    const std::string merged = b.authority && b.path.empty()
                                   ? "/" + std::string(r.path)
                                   : std::string(b.path.substr(0, b.path.rfind('/') + 1)) + std::string(r.path);
    path = removeDotSegments(merged);
  }
  std::string out;
  if (scheme) out.append(*scheme).append(":");
  if (authority) out.append("//").append(*authority);
  out += path;
  if (query) out.append("?").append(*query);
  if (r.fragment) out.append("#").append(*r.fragment);
  return out;
}

namespace {

std::string decodeEscapes(std::string_view path, bool plusIsBlank) {
  using text::hexValue;
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 && hexValue(path[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string decodeUrlPath(std::string_view path) { return decodeEscapes(path, true); }

std::string decodePercentEscapes(std::string_view text) { return decodeEscapes(text, false); }

UrlLogin urlLogin(std::string_view hostPart) {
  UrlLogin login;
  const size_t at = hostPart.rfind('@');
  if (at == std::string_view::npos) return login;
  const std::string_view credentials = hostPart.substr(0, at);
  const size_t colon = credentials.find(':');
  login.present = true;
  login.user = decodePercentEscapes(credentials.substr(0, colon));
  if (colon != std::string_view::npos) login.password = decodePercentEscapes(credentials.substr(colon + 1));
  return login;
}

}  // namespace dl
