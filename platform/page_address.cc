#include "platform/page_address.h"

#include <cctype>
#include <vector>

#include "platform/socket.h"
#include "text/ascii.h"

namespace platform {

namespace {

int defaultPort(bool secure) { return secure ? 443 : 80; }

// A blank, a control byte, DEL and every byte of a multi-byte character
// escaped as %XX; the rest (escapes already made included) as it is.
std::string escaped(std::string_view text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The test b <= ' ' takes the blank and every control byte, and b >= 0x7F takes DEL and every
    // high byte; '%' is below 0x7F, so "%20" passes unchanged. Byte 0xE7 becomes "%E7" from
    // digits[14] and digits[7].
    if (b <= ' ' || b >= 0x7F) {
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// "." and ".." segments of a path resolved as a browser does; the path
// starts with "/".
std::string withoutDotSegments(std::string_view path) {
  std::vector<std::string_view> segments;
  // Starting at 1 skips the leading "/", so "/a/b" gives the segments "a" and "b".
  size_t start = 1;
  bool endsInFolder = false;
  // Using <= means a trailing "/" yields a final empty segment, which is kept, so "/a/" comes back
  // as "/a/".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == ".") {
      endsInFolder = last;
    } else if (segment == "..") {
      // A ".." with nothing left to drop is ignored, so "/../../d" gives "/d".
      if (!segments.empty()) segments.pop_back();
      endsInFolder = last;
    } else {
      segments.push_back(segment);
      endsInFolder = false;
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view s : segments) {
    out += '/';
    out += s;
  }
  // An empty result is the root "/", and a final "." or ".." keeps the folder's slash: "/a/b/.."
  // gives "/a/".
  if (out.empty() || endsInFolder) out += '/';
  return out;
}

}  // namespace

std::optional<PageAddress> parsePageAddress(std::string_view url) {
  PageAddress out;
  if (text::startsWithIgnoreCase(url, "https://")) {
    out.secure = true;
    url.remove_prefix(8);
  } else if (text::startsWithIgnoreCase(url, "http://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // The fragment is cut before the split, so a "/" or "?" inside it cannot end the authority.
  url = url.substr(0, url.find('#'));
  const size_t authorityEnd = url.find_first_of("/?");
  std::string_view authority = url.substr(0, authorityEnd);
  const std::string_view rest = authorityEnd == std::string_view::npos ? std::string_view() : url.substr(authorityEnd);
  // rfind picks the last "@", so everything before it is login and is dropped.
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view afterHost;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.name = std::string(authority.substr(1, close - 1));
    if (!isIpv6Address(out.name)) return std::nullopt;
    out.host = "[" + out.name + "]";
    afterHost = authority.substr(close + 1);
    // After "]" only ":" may follow, so "[::1]8080" is refused.
    if (!afterHost.empty() && afterHost[0] != ':') return std::nullopt;
  } else {
    const size_t colon = authority.find(':');
    out.name = std::string(authority.substr(0, colon));
    out.host = out.name;
    if (colon != std::string_view::npos) afterHost = authority.substr(colon);
  }
  if (out.name.empty()) return std::nullopt;
  for (char c : out.name) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= ' ' || b >= 0x7F || c == '\\' || c == '%' || c == '<' || c == '>' || c == '"') return std::nullopt;
  }
  out.port = defaultPort(out.secure);
  // "host:" names no port: the scheme's own.
  if (afterHost.size() > 1) {
    const std::string_view digits = afterHost.substr(1);
    // Capping at five digits keeps the sum within an int before the range check, which refuses
    // both "0" and "65536".
    if (digits.size() > 5) return std::nullopt;
    int port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    out.port = port;
  }
  out.target = escaped(rest);
  if (out.target.empty() || out.target[0] != '/') out.target.insert(0, "/");
  return out;
}

std::string resolveLocation(const PageAddress& base, std::string_view location) {
  location = location.substr(0, location.find('#'));
  // An address with a scheme stands as it is (another scheme than http and
  // https is then not followed).
  if (const size_t scheme = location.find("://");
      scheme != std::string_view::npos && scheme > 0 && location.find_first_of("/?") > scheme)
    return std::string(location);
  const std::string scheme = base.secure ? "https:" : "http:";
  if (location.substr(0, 2) == "//") return scheme + std::string(location);
  const std::string origin = scheme + "//" + hostHeader(base);
  const std::string_view basePath = std::string_view(base.target).substr(0, base.target.find('?'));
  std::string path;
  std::string_view query;
  if (location.empty()) {
    return absoluteUrl(base);
  } else if (location[0] == '?') {
    path = std::string(basePath);
    query = location;
  } else {
    const size_t q = location.find('?');
    query = q == std::string_view::npos ? std::string_view() : location.substr(q);
    const std::string_view locationPath = location.substr(0, q);
    if (!locationPath.empty() && locationPath[0] == '/')
      path = std::string(locationPath);
    else
      path = std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(locationPath);
  }
  return origin + withoutDotSegments(path) + std::string(query);
}

std::string hostHeader(const PageAddress& address) {
  if (address.port == defaultPort(address.secure)) return address.host;
  return address.host + ":" + std::to_string(address.port);
}

std::string absoluteUrl(const PageAddress& address) {
  return std::string(address.secure ? "https://" : "http://") + hostHeader(address) + address.target;
}

}  // namespace platform
