#pragma once
// The addresses of the Linux page fetch: an http:// or https:// URL taken
// apart for the request, and a redirect's Location resolved against the
// address that answered with it. Texts are as they go on the wire: bytes
// that cannot stand in a request line are percent-escaped.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct PageAddress {
  bool secure = false;  // https://
  std::string host;     // as a Host line writes it: an IPv6 address in brackets
  std::string name;     // to resolve and to check a certificate against: no brackets
  int port = 0;         // the URL's, else the scheme's own (80, 443)
  std::string target;   // "/path?query", never empty, without a fragment
};

// The parts of `url`: "http://" or "https://" (any case), an optional
// "user:password@" (left out: it is never sent), a host (a name, a dotted
// address, or an IPv6 address in brackets), an optional port, then the path
// and query. nullopt for another scheme, no host, a bad port or a host
// holding a blank, a control byte, a byte of a multi-byte character (a name
// in another script is written in its ASCII form) or a character that ends
// a host.
std::optional<PageAddress> parsePageAddress(std::string_view url);

// The URL that a Location names, seen from `base`: an absolute http:// or
// https:// address as it is, "//host/path" on base's scheme, "/path" on
// base's server, "?query" on base's path, anything else beside the last
// segment of base's path; "." and ".." segments resolved, any fragment
// dropped.
std::string resolveLocation(const PageAddress& base, std::string_view location);

// The Host line's value: the host, and the port when it is not the
// scheme's own.
std::string hostHeader(const PageAddress& address);

// The whole address as a request to a proxy names it ("http://host/path").
std::string absoluteUrl(const PageAddress& address);

}  // namespace platform
