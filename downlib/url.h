#pragma once
// Recognising a download address: its protocol, default or given port, the
// host part as written and the path.
#include <optional>
#include <string>
#include <string_view>

namespace dl {

enum class Protocol { http = 1, ftp = 2, mms = 3, rtsp = 4 };

struct UrlParts {
  Protocol protocol = Protocol::http;
  bool secure = false;  // over TLS
  int port = 0;
  std::string hostPart;  // from after the scheme to the first '/', as written (user, brackets, port and all)
  std::string path;      // from that '/' to the end
};

// Splits a download address, by the schemes of kSchemes (schemes.h): their
// texts, protocols and default ports. A secure scheme is recognised only
// as it is written there (in any case). The others are told as the engine
// has always told them, which addresses that users saved depend on: the
// first character picks the first entry that starts with it; from there each
// entry that is not secure in turn matches when the characters after the
// first, as many as the entry has, lowercased, add up to the same sum of
// character codes as the entry's (so "htpt://" is HTTP, and "htp://a" is FTP
// as "tp://" sums like ftp's). The host is a name, a dotted IPv4 address or
// an IPv6 address in brackets ("[::1]"), optionally followed by ":port".
// nullopt for another scheme, an empty host part, no '/' after the host
// part, a port that is not a number from 1 to 65535, brackets that hold no
// IPv6 address or are followed by anything but ":port", a host name with a
// byte other than an ASCII letter, digit, '-', '.' or '_', or a control
// byte or blank anywhere in the address (a NUL in the host would end the
// name that the certificate is checked against before the name connected).
std::optional<UrlParts> recognizeUrl(std::string_view url);

// Whether the text holds a byte below 0x21 or DEL: what no address the
// engine takes may hold.
bool holdsControlOrBlank(std::string_view text);

// A host part taken apart after its "user:password@": the host (an IPv6
// address without its brackets) and the port written after it (0 when
// none). nullopt when malformed, as recognizeUrl tells (a name of other
// bytes than the host-name alphabet included).
struct HostAndPort {
  std::string host;
  int port = 0;
  bool bracketed = false;  // written as "[address]"
};
std::optional<HostAndPort> splitHostPort(std::string_view hostPart);

// The host for a connection: the host part without any "user:password@",
// without the port and without the brackets of an IPv6 address; empty when
// malformed.
std::string hostName(std::string_view hostPart);

// The host as a URL or a Host line writes it: an IPv6 address in brackets,
// any other host as it is.
std::string hostForUrl(std::string_view host);

// The address without the "user:password@" of its host part, if any: what
// may be kept on the disk.
std::string addressWithoutLogin(std::string_view url);

// The address as a log or message may show it: the password of its
// "user:password@" masked ("ftp://u:******@h/"). Also for a scheme-relative
// address ("//u:p@h/x"), as a redirect may name one.
std::string addressForLog(std::string_view url);

// The address that `reference` (a redirect's Location, say) names when it
// is read beside the absolute address `base`, resolved as RFC 3986 section
// 5.2 says, strictly: a reference with a scheme stands alone, "//host/x"
// takes base's scheme, "/x" base's scheme and authority, "?q" base's path,
// "" base's path and query, and a relative path goes beside base's last
// segment; "." and ".." segments are removed in every case. The reference's
// fragment stays on the result (whoever sends it cuts it); base's never does.
std::string resolveReference(std::string_view base, std::string_view reference);

// Percent escapes decoded and '+' read as a blank; a '%' not followed by two
// hexadecimal digits stays as it is.
std::string decodeUrlPath(std::string_view path);

// Percent escapes decoded, '+' kept: the user and password of an address
// ("p%40ss" is "p@ss"), as a browser, curl and wget read them.
std::string decodePercentEscapes(std::string_view text);

// The "user:password@" of a host part, each half percent-decoded; the
// password is everything after the first ':' of the part before the last
// '@'. `present` is false when the host part has no '@'.
struct UrlLogin {
  bool present = false;
  std::string user;
  std::string password;
};
UrlLogin urlLogin(std::string_view hostPart);

}  // namespace dl
