#pragma once
// `muxbrisk-cli get`'s command line: its one option table (which the usage
// text is made from), and the request it reads into, checked before anything
// is downloaded.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downlib/task_param.h"

namespace cli {

extern const std::string kGetUsage;

// What one `get` asks for.
struct GetRequest {
  std::vector<std::string> urls;  // UTF-8, operands first, then those of -i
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
inline constexpr int32_t kGetRetryWaitMs = 2000;
inline constexpr int32_t kGetConnections = 5;

// Reads `args` (after "get"); nullopt with `error` saying what is wrong.
std::optional<GetRequest> readGetRequest(const std::vector<std::string>& args, std::string& error);

// "-l RATE": bytes per second, a whole number with an optional K, M or G
// (1024-based, either case); nullopt for anything else or above 2^31 - 1.
std::optional<int32_t> parseRate(std::string_view text);

// "--proxy": "HOST:PORT" or "http://HOST:PORT" (a final '/' allowed; HOST
// may be "[IPv6]"); the engine's "HOST:PORT", nullopt for anything else.
std::optional<std::string> parseProxy(std::string_view text);

// A URL as the downloader takes it: one without "scheme://" is http://, as
// curl and wget read it; blanks around it trimmed.
std::string withScheme(std::string_view url);

// The URLs of an input file's text: one a line, blanks around it trimmed;
// blank lines and lines starting with '#' skipped; a UTF-8 byte-order mark
// ignored.
std::vector<std::string> urlsOfInputFile(std::string_view text);

}  // namespace cli
