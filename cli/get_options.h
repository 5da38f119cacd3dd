#pragma once
// `muxbrisk-cli get`'s command line: its one option table (which the usage
// text is made from), and the request it reads into, checked before anything
// is downloaded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downlib/http_request.h"
#include "downlib/task_param.h"
#include "platform/digest.h"

namespace cli {

extern const std::string kGetUsage;

// The digest a download must have: --checksum, or an -i list's line.
struct GetChecksum {
  platform::DigestKind kind;
  std::string hex;  // lowercase
  bool operator==(const GetChecksum&) const = default;
};

// What one `get` asks for.
struct GetRequest {
  std::vector<std::string> urls;  // UTF-8, operands first, then those of -i
  // Each URL's checksum, or none: as many as urls.
  std::vector<std::optional<GetChecksum>> checksums;
  // Lines of -i lists that were skipped, each with why: said on standard
  // error before the downloads.
  std::vector<std::string> skipped;
  // The text of the .netrc that --netrc or --netrc-file names: a URL
  // without a login takes its host's login from it.
  std::optional<std::string> netrc;
  // GBK paths for the engine. `directory` ends with a separator, or is empty
  // for the current directory; `outputFile` is -o's path (inside -d's
  // folder when that is given), or empty.
  std::string directory;
  std::string outputFile;
  // "-o -": the body goes to standard output as it arrives; outputFile is
  // then a private temporary file the download goes through.
  bool toStandardOutput = false;
  // The options that a command continuing these downloads repeats, as
  // arguments ("--limit", "500K", ...), UTF-8.
  std::vector<std::string> repeated;
  // The task's settings, without url and localPath.
  dl::TaskParam param;
  bool quiet = false;
  bool verbose = false;
  int32_t jobs = 1;  // downloads at once (-j)
};

// The console program's retries: a failure ends within seconds, where the
// window keeps retrying (downlib/settings.h).
inline constexpr int32_t kGetRetryCount = 5;
inline constexpr int32_t kGetRetryWaitMs = 1000;  // the first wait; later ones double
inline constexpr int32_t kGetRetryMaxWaitMs = 120000;
inline constexpr int32_t kGetConnections = 5;

// Reads `args` (after "get"); nullopt with `error` saying what is wrong.
std::optional<GetRequest> readGetRequest(const std::vector<std::string>& args, std::string& error);

// "-l RATE": bytes per second, a whole number with an optional K, M or G
// (1024-based, either case); nullopt for anything else or above 2^31 - 1.
std::optional<int32_t> parseRate(std::string_view text);

// "--proxy": "HOST:PORT" or "http://HOST:PORT" (a final '/' allowed; HOST
// may be "[IPv6]"); the engine's "HOST:PORT", nullopt for anything else.
std::optional<std::string> parseProxy(std::string_view text);

// "-H 'NAME: VALUE'": the line's name and value (blanks around the value
// trimmed; an empty value leaves the program's own line of that name out);
// nullopt with `error` for a line break anywhere, a name that is not an
// HTTP token, no colon, or a line the engine writes itself.
std::optional<dl::HeaderLine> parseHeaderOption(std::string_view text, std::string& error);

// A URL as the downloader takes it: one without "scheme://" is http://, as
// curl and wget read it; blanks around it trimmed.
std::string withScheme(std::string_view url);

// "ALGO=HEX" (--checksum's value; an -i list's "checksum=ALGO=HEX"): ALGO
// md5, sha-1, sha-256 or sha-512 (also without the dash), HEX its digest's
// length in hexadecimal digits of either case; nullopt with `error`.
std::optional<GetChecksum> parseChecksum(std::string_view text, std::string& error);

// The URLs of an input file's text: one a line, blanks around it trimmed;
// blank lines and lines starting with '#' skipped; a UTF-8 byte-order mark
// ignored. An indented "NAME=VALUE" line (aria2c's input files) is an
// option of the URL above it: "checksum=ALGO=HEX"; any other option, an
// option without a URL above it, or a checksum that cannot be read is
// skipped with a line in `skipped` ("line N: ...").
struct InputUrl {
  std::string url;
  std::optional<GetChecksum> checksum;
  int line = 0;  // its line's number, from 1
  bool operator==(const InputUrl&) const = default;
};
std::vector<InputUrl> urlsOfInputFile(std::string_view text, std::vector<std::string>& skipped);

}  // namespace cli
