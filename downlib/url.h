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
  int port = 0;
  std::string hostPart;  // from after the scheme to the first '/', as written (user, port and all)
  std::string path;      // from that '/' to the end
};

// The scheme is told by sums of character codes of the lowercased text, the
// first character choosing where to begin: "http://" (496 over the six
// characters after the first), ftp:// (380 over five), mms:// (376 over five)
// or mmst:// (492 over six), "rtsp://" (495 over six). nullopt for another
// scheme, an empty host part, no '/' after the host part, or a port that is
// not a number from 1 to 65535.
std::optional<UrlParts> recognizeUrl(std::string_view url);

// The host part without any "user:password@" and without the port.
std::string hostName(std::string_view hostPart);

// Percent escapes decoded and '+' read as a blank; a '%' not followed by two
// hexadecimal digits stays as it is.
std::string decodeUrlPath(std::string_view path);

}  // namespace dl
