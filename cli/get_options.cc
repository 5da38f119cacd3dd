#include "cli/get_options.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>
#include <vector>

#include "cli/command.h"
#include "cli/get_report.h"
#include "cli/get_status.h"
#include "cli/netrc.h"
#include "downlib/http_request.h"
#include "downlib/schemes.h"
#include "downlib/url.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"
#include "platform/readable_by_others.h"
#include "platform/user_temp_dir.h"
#include "text/ascii.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// An option of get with its line in the usage text.
struct GetOption {
  Option option;
  std::string_view value;  // the value's name in the usage text; empty for a switch
  std::string_view help;
};

// The one list of get's options.
constexpr GetOption kGetOptionTable[] = {
    {{"connections", 'n', true}, "N", "connections per download (1 to 64, default 5)"},
    {{"jobs", 'j', true}, "N", "downloads at once (1 to 16, default 1; aria2c's -j)"},
    {{"dir", 'd', true}, "DIR", "folder of the downloads (default: the current one)"},
    {{"output", 'o', true}, "FILE", "file of one URL, replaced if it exists (inside DIR\n"
                                    "with -d); -o - writes to standard output"},
    {{"continue", 'c', false}, "", "continue a file another program left, from its size\n"
                                   "(see below)"},
    {{"input-file", 'i', true}, "FILE", "URLs from FILE, one a line (# starts a comment);\n"
                                        "-i - reads standard input; an indented line\n"
                                        "checksum=ALGO=HEX under a URL checks its file"},
    {{"limit", 'l', true}, "RATE", "bytes per second; suffixes K, M, G are 1024-based"},
    {{"proxy", '\0', true}, "HOST:PORT", "HTTP proxy (also http://HOST:PORT); '' for none"},
    {{"ca-certificate", '\0', true}, "FILE", "PEM certificates trusted besides the system's"},
    {{"checksum", '\0', true}, "ALGO=HEX", "the digest the file must have (md5, sha-1,\n"
                                          "sha-256, sha-512), checked before it takes its name"},
    {{"netrc", '\0', false}, "", "logins from ~/.netrc (%USERPROFILE%\\_netrc) for the\n"
                                "hosts it names, for a URL without one"},
    {{"netrc-file", '\0', true}, "FILE", "as --netrc, from FILE"},
    {{"header", 'H', true}, "'NAME: VALUE'", "a header line for every request (repeatable): it\n"
                                             "replaces the program's own of that NAME, 'NAME:'\n"
                                             "leaves that out; Authorization and Cookie go\n"
                                             "only to the URL's own scheme, host and port"},
    {{"user-agent", 'A', true}, "TEXT", "the User-Agent (default Muxbrisk/VERSION)"},
    {{"referer", 'e', true}, "URL", "the Referer (default: none)"},
    {{"retries", '\0', true}, "N", "retries per connection (default 5)"},
    {{"retry-wait", '\0', true}, "MS", "wait this long before every retry, in milliseconds\n"
                                       "(default: 1 s, then 2 s, 4 s ... give or take a quarter)"},
    {{"retry-max-wait", '\0', true}, "SEC", "the longest wait before a retry, a server's\n"
                                             "Retry-After included (default 120)"},
    {{"quiet", 'q', false}, "", "no progress and no summary, only errors"},
    {{"verbose", 'v', false}, "", "the engine's log lines on standard error"},
};

const std::vector<Option>& getOptions() {
  static const std::vector<Option> options = [] {
    std::vector<Option> list;
    for (const GetOption& o : kGetOptionTable) list.push_back(o.option);
    return list;
  }();
  return options;
}

std::string usageText() {
  std::string text =
      "Usage: muxbrisk-cli get [-n N] [-j N] [-d DIR] [-o FILE] [-c] [-i FILE] [-l RATE]\n"
      "                        [--proxy HOST:PORT] [--ca-certificate FILE] [--retries N]\n"
      "                        [--retry-wait MS] [--retry-max-wait SEC] [-H 'NAME: VALUE']...\n"
      "                        [-A TEXT] [-e URL] [--checksum ALGO=HEX] [--netrc]\n"
      "                        [--netrc-file FILE] [-q] [-v] URL...\n"
      "\n"
      "Downloads each URL (" + dl::downloadableSchemes() + ") over several\n"
      "connections, one after another (-j N at once). An FTP login goes into the URL:\n"
      "ftp://USER:PASSWORD@HOST/PATH.\n"
      "\n";
  for (const GetOption& o : kGetOptionTable) {
    std::string left = o.option.shortName != '\0' ? std::string("  -") + o.option.shortName + ", " : "      ";
    left += "--" + std::string(o.option.longName);
    if (!o.value.empty()) left += " " + std::string(o.value);
    left.resize(std::max<size_t>(left.size() + 2, 30), ' ');
    std::string help(o.help);
    // A help of several lines continues under its first.
    for (size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
      help.insert(at + 1, std::string(30, ' '));
    }
    text += left + help + "\n";
  }
  text +=
      "      --version               the program's version\n"
      "\n"
      "The name of a file is the one the server gives (Content-Disposition), else the\n"
      "URL's last path segment without its query, percent-decoded; index.html when\n"
      "neither is a safe name; an existing file of that name is kept and the download\n"
      "gets a new name (name(1).ext, ...). -o FILE names it instead and replaces an\n"
      "existing FILE once the download is complete, as curl -o and wget -O do: a\n"
      "relative FILE is taken in DIR (as curl's --output-dir), and its folder must\n"
      "exist. A URL without a scheme is http://. A download is written as\n"
      "NAME.part beside a small record (NAME.part.muxbrisk) and takes its name when\n"
      "complete. An unfinished download of the same URL in the folder, whatever name\n"
      "it got, is continued (as aria2c continues one with its control file) when the\n"
      "server's file is still the same, else the line says why and it starts over.\n"
      "-c also continues a file without a record (left by curl, wget or a browser)\n"
      "from its size when the server sends ranges (curl -C -), and says so when the\n"
      "file is already complete, fetching nothing; a file whose size says nothing\n"
      "of what it holds (with holes never written, aria2c's with its NAME.aria2\n"
      "beside it, or a NAME.part without its record) is fetched anew instead, said\n"
      "on standard error, and replaced. Each download ends with a line giving its\n"
      "size, time and average speed, several with a summary; each retry is a line\n"
      "on standard error, and what no retry mends (a host name that does not\n"
      "resolve, an HTTP 4xx but 408 and 429, a refused FTP login or certificate)\n"
      "is not retried. A 429 or 503 with Retry-After (seconds or a date) waits as\n"
      "the server asks; other retries wait 1 s, 2 s, 4 s ... give or take a\n"
      "quarter; either at most --retry-max-wait. Ctrl+C stops, leaves NAME.part\n"
      "and prints the command that continues it.\n"
      "\n"
      "Exit status (of the last download that failed; close to curl's numbers):\n" +
      getExitStatusHelp();
  return text;
}

// A URL as an error shows it: without its password, control bytes as '?'
// so that the message cannot steer the terminal.
std::string shownForError(const std::string& url) {
  std::string shown = shownUrl(url);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

bool isFolder(const std::string& gbk) {
  std::error_code error;
  return fs::is_directory(platform::fsPath(gbk), error);
}

bool endsWithSeparator(std::string_view path) {
  return !path.empty() && (path.back() == '/' || path.back() == platform::kPathSeparator);
}

// "-d DIR": the folder must exist; the engine's form ends with a separator.
std::optional<std::string> readDirectory(const std::string& utf8, std::string& error) {
  if (utf8.empty()) {
    error = "-d needs a folder";
    return std::nullopt;
  }
  std::string gbk = platform::utf8ToGbk(utf8);
  if (!isFolder(gbk)) {
    error = "-d: no folder '" + utf8 + "'";
    return std::nullopt;
  }
  if (!endsWithSeparator(gbk)) gbk += platform::kPathSeparator;
  return gbk;
}

// "-o FILE": a file name or path whose folder exists; relative to DIR when
// -d is given.
std::optional<std::string> readOutputFile(const std::string& utf8, const std::string& directory, std::string& error) {
  if (utf8.empty()) {
    error = "-o needs a file name";
    return std::nullopt;
  }
  const std::string gbk = platform::utf8ToGbk(utf8);
  if (endsWithSeparator(gbk) || isFolder(directory + gbk)) {
    error = "-o FILE names a file, and '" + utf8 + "' is a folder; -d DIR chooses the folder";
    return std::nullopt;
  }
  if (!directory.empty() && platform::fsPath(gbk).is_absolute()) {
    error = "-o: with -d DIR, FILE is a path inside DIR, and '" + utf8 + "' is absolute";
    return std::nullopt;
  }
  const std::string path = directory + gbk;
  const fs::path parent = platform::fsPath(path).parent_path();
  std::error_code ignored;
  if (!parent.empty() && !fs::is_directory(parent, ignored)) {
    error = "-o: no folder '" + platform::gbkToUtf8(platform::gbkPath(parent)) + "' for '" + utf8 + "'";
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> readStandardInput() {
  std::string text;
  char buffer[4096];
  while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) text.append(buffer, static_cast<size_t>(std::cin.gcount()));
  if (std::cin.bad()) return std::nullopt;
  return text;
}

// A whole number option in [min, max].
bool readNumber(const ParsedArgs& parsed, std::string_view name, long long min, long long max, int32_t& into,
                std::string& error) {
  const std::optional<std::string> v = parsed.value(name);
  if (!v) return true;
  const std::optional<long long> n = parseNumber(*v, min, max);
  if (!n) {
    error = "--" + std::string(name) + " takes a number from " + std::to_string(min) + " to " + std::to_string(max) +
            ", not '" + *v + "'";
    return false;
  }
  into = static_cast<int32_t>(*n);
  return true;
}

}  // namespace

const std::string kGetUsage = usageText();

std::optional<int32_t> parseRate(std::string_view text) {
  long long unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'k': case 'K': unit = 1024; break;
      case 'm': case 'M': unit = 1024 * 1024; break;
      case 'g': case 'G': unit = 1024 * 1024 * 1024; break;
      default: break;
    }
  }
  if (unit != 1) text.remove_suffix(1);
  const std::optional<long long> n = parseNumber(text, 0, 2147483647);
  if (!n || *n > 2147483647 / unit) return std::nullopt;
  return static_cast<int32_t>(*n * unit);
}

std::optional<std::string> parseProxy(std::string_view text) {
  constexpr std::string_view kHttp = "http://";
  if (text.size() >= kHttp.size()) {
    if (text::startsWithIgnoreCase(text, kHttp)) text.remove_prefix(kHttp.size());
  }
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = text.substr(0, colon);
  if (!parseNumber(text.substr(colon + 1), 1, 65535)) return std::nullopt;
  if (host.empty() || host.find_first_of("/@?#\\ \t") != std::string_view::npos) return std::nullopt;
  const bool bracketed = host.front() == '[';
  if (bracketed != (host.back() == ']') || (bracketed && host.size() < 3)) return std::nullopt;
  // An unbracketed IPv6 address would be split at the wrong colon.
  if (!bracketed && host.find(':') != std::string_view::npos) return std::nullopt;
  return std::string(text);
}

std::string withScheme(std::string_view url) {
  while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.remove_prefix(1);
  while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.remove_suffix(1);
  if (url.find("://") != std::string_view::npos) return std::string(url);
  return std::string(dl::httpScheme(false)) + std::string(url);
}

std::optional<dl::HeaderLine> parseHeaderOption(std::string_view text, std::string& error) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    error = "-H: a header line cannot hold a line break (CR or LF)";
    return std::nullopt;
  }
  const size_t colon = text.find(':');
  std::string_view name = text.substr(0, colon);
  // A field name is a token: letters, digits and !#$%&'*+-.^_`|~.
  const bool token = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return text::isAsciiAlnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
  if (colon == std::string_view::npos || !token) {
    error = "-H takes 'NAME: VALUE' (or 'NAME:' to leave that line out), not '" + std::string(text) + "'";
    return std::nullopt;
  }
  if (dl::isEngineOnlyHeader(name)) {
    error = "-H: the program writes " + std::string(name) + " itself, as each request needs it";
    return std::nullopt;
  }
  std::string_view value = text.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return dl::HeaderLine{std::string(name), std::string(value)};
}

std::optional<GetChecksum> parseChecksum(std::string_view text, std::string& error) {
  const size_t equals = text.find('=');
  const std::optional<platform::DigestKind> kind =
      equals == std::string_view::npos ? std::nullopt : platform::digestKindNamed(text.substr(0, equals));
  if (!kind) {
    error = "a checksum is ALGO=HEX, ALGO md5, sha-1, sha-256 or sha-512, not '" + std::string(text) + "'";
    return std::nullopt;
  }
  const std::string_view hex = text.substr(equals + 1);
  if (hex.size() != platform::digestHexLength(*kind) || !text::bytesFromHex(hex, text::HexDigits::anyCase)) {
    error = "a " + std::string(platform::digestName(*kind)) + " checksum is " +
            std::to_string(platform::digestHexLength(*kind)) + " hexadecimal digits, not '" + std::string(hex) + "'";
    return std::nullopt;
  }
  return GetChecksum{*kind, text::lowerAscii(hex)};
}

std::vector<InputUrl> urlsOfInputFile(std::string_view text, std::vector<std::string>& skipped) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<InputUrl> urls;
  bool optionsGo = false;  // the lines of options below a URL belong to it
  for (int number = 1; !text.empty(); ++number) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const bool indented = !line.empty() && (line.front() == ' ' || line.front() == '\t');
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // An option: an indented NAME=VALUE, NAME of letters and dashes.
    const size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const bool option = indented && equals != std::string_view::npos && !name.empty() &&
                        std::all_of(name.begin(), name.end(), [](char c) { return text::isAsciiLetter(c) || c == '-'; });
    if (!option) {
      urls.push_back({std::string(line), std::nullopt, number});
      optionsGo = true;
      continue;
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!optionsGo || urls.empty()) {
      skipped.push_back(where + "an option without a URL above it; skipped");
      continue;
    }
    if (!text::equalsIgnoreCase(name, "checksum")) {
      skipped.push_back(where + "the option '" + std::string(name) + "' is not taken here; skipped");
      continue;
    }
    std::string error;
    const std::optional<GetChecksum> checksum = parseChecksum(line.substr(equals + 1), error);
    if (!checksum) {
      // Fetching the file unchecked would pass off what the list meant to
      // have checked: the URL goes too.
      skipped.push_back(where + error + "; " + urls.back().url + " is skipped");
      urls.pop_back();
      optionsGo = false;
      continue;
    }
    urls.back().checksum = checksum;
  }
  return urls;
}

std::optional<GetRequest> readGetRequest(const std::vector<std::string>& args, std::string& error) {
  const std::optional<ParsedArgs> parsed = parseArgs(args, getOptions(), error);
  if (!parsed) return std::nullopt;
  GetRequest request;
  dl::TaskParam& param = request.param;
  param.connectionCount = kGetConnections;
  param.retryCount = kGetRetryCount;
  param.retryWaitMs = kGetRetryWaitMs;
  // Waits that grow unless --retry-wait fixes them.
  param.retryWaitGrows = !parsed->has("retry-wait");
  int32_t maxWaitSeconds = kGetRetryMaxWaitMs / 1000;
  request.quiet = parsed->has("quiet");
  request.verbose = parsed->has("verbose");
  param.resume = parsed->has("continue");
  if (request.quiet && request.verbose) {
    error = "-q and -v cannot go together";
    return std::nullopt;
  }
  if (!readNumber(*parsed, "connections", 1, 64, param.connectionCount, error) ||
      !readNumber(*parsed, "retries", 0, 1000000, param.retryCount, error) ||
      !readNumber(*parsed, "retry-wait", 0, 86400000, param.retryWaitMs, error) ||
      !readNumber(*parsed, "retry-max-wait", 0, 86400, maxWaitSeconds, error) ||
      !readNumber(*parsed, "jobs", 1, 16, request.jobs, error)) {
    return std::nullopt;
  }
  param.retryMaxWaitMs = maxWaitSeconds * 1000;
  if (const std::optional<std::string> v = parsed->value("limit")) {
    const std::optional<int32_t> rate = parseRate(*v);
    if (!rate) {
      error = "--limit takes bytes per second up to 2147483647, with K, M or G for 1024, 1024K, 1024M "
              "(e.g. 500K), not '" + *v + "'";
      return std::nullopt;
    }
    param.speedLimit = *rate;
  }
  if (const std::optional<std::string> v = parsed->value("proxy"); v && v->empty()) {
    // --proxy '': no proxy, whatever the environment says (as curl).
    param.ignoreProxyEnvironment = true;
  } else if (v) {
    const std::optional<std::string> proxy = parseProxy(*v);
    if (!proxy) {
      error = "--proxy takes HOST:PORT or http://HOST:PORT, not '" + *v + "'";
      return std::nullopt;
    }
    param.proxy = platform::utf8ToGbk(*proxy);
  }
  if (parsed->has("netrc") || parsed->has("netrc-file")) {
    const std::optional<std::string> named = parsed->value("netrc-file");
    const std::string path = named ? platform::utf8ToGbk(*named) : defaultNetrcPath();
    const std::string shown = platform::gbkToUtf8(path);
    const std::optional<std::string> text = path.empty() ? std::nullopt : platform::readFile(path);
    if (!text && named) {
      error = "--netrc-file: cannot read the file '" + shown + "'";
      return std::nullopt;
    }
    // Passwords in a file others may read are not used, as curl refuses
    // such a file.
    if (text && platform::readableByOthers(path)) {
      error = "--netrc: '" + shown + "' may be read by others, so its passwords are not used; make it yours "
              "alone (chmod 600)";
      return std::nullopt;
    }
    request.netrc = text.value_or("");
  }
  // -A and -e first: a -H of the same name says the last word.
  for (const auto& [name, option] : {std::pair<const char*, const char*>{"User-Agent", "user-agent"},
                                     std::pair<const char*, const char*>{"Referer", "referer"}}) {
    if (const std::optional<std::string> v = parsed->value(option)) {
      if (v->find_first_of("\r\n") != std::string::npos) {
        error = "--" + std::string(option) + " cannot hold a line break (CR or LF)";
        return std::nullopt;
      }
      param.headers.push_back({name, *v});
    }
  }
  if (parsed->has("header")) {
    for (const std::string& line : parsed->values.at("header")) {
      const std::optional<dl::HeaderLine> header = parseHeaderOption(line, error);
      if (!header) return std::nullopt;
      param.headers.push_back(*header);
    }
  }
  if (const std::optional<std::string> v = parsed->value("ca-certificate")) {
    const std::string gbk = platform::utf8ToGbk(*v);
    if (v->empty() || !platform::readFile(gbk)) {
      error = "--ca-certificate: cannot read the file '" + *v + "'";
      return std::nullopt;
    }
    param.caCertificateFile = gbk;
  }
  if (const std::optional<std::string> v = parsed->value("dir")) {
    const std::optional<std::string> directory = readDirectory(*v, error);
    if (!directory) return std::nullopt;
    request.directory = *directory;
  }
  request.urls = parsed->operands;
  std::vector<InputUrl> fromLists;  // the URLs of -i, with their schemes
  if (parsed->has("input-file")) {
    for (const std::string& file : parsed->values.at("input-file")) {
      // "-i -" reads the URLs from standard input, as wget -i - does.
      const std::optional<std::string> text = file == "-" ? readStandardInput() : platform::readFile(platform::utf8ToGbk(file));
      if (!text) {
        error = "-i: cannot read the file '" + file + "'";
        return std::nullopt;
      }
      std::vector<std::string> skipped;
      for (InputUrl& entry : urlsOfInputFile(*text, skipped)) {
        const std::string url = withScheme(entry.url);
        // A line that is no URL is skipped, and the rest fetched (as wget
        // and aria2c do).
        if (!dl::isDownloadable(platform::utf8ToGbk(url))) {
          skipped.push_back("line " + std::to_string(entry.line) + ": not a URL the downloader knows: '" +
                            shownForError(entry.url) + "'; skipped");
          continue;
        }
        fromLists.push_back({url, entry.checksum});
      }
      for (const std::string& line : skipped) request.skipped.push_back("-i " + file + ", " + line);
    }
  }
  if (request.urls.empty() && fromLists.empty()) {
    error = parsed->has("input-file") ? "no URL given (the input file holds none)" : "no URL given";
    // What was skipped says why none is left.
    for (const std::string& line : request.skipped) error += "\n" + line;
    return std::nullopt;
  }
  for (std::string& url : request.urls) {
    const std::string given = url;
    url = withScheme(url);
    if (!dl::isDownloadable(platform::utf8ToGbk(url))) {
      error = "not a URL the downloader knows: '" + shownForError(given) + "'";
      return std::nullopt;
    }
  }
  std::optional<GetChecksum> given;
  if (const std::optional<std::string> v = parsed->value("checksum")) {
    given = parseChecksum(*v, error);
    if (!given) {
      error = "--checksum: " + error;
      return std::nullopt;
    }
    if (request.urls.size() + fromLists.size() != 1) {
      error = "--checksum is the digest of one URL; in an -i list each URL takes its own indented "
              "checksum=ALGO=HEX line";
      return std::nullopt;
    }
  }
  request.checksums.assign(request.urls.size(), given);
  for (InputUrl& entry : fromLists) {
    request.urls.push_back(std::move(entry.url));
    request.checksums.push_back(entry.checksum ? entry.checksum : given);
  }
  if (const std::optional<std::string> v = parsed->value("output")) {
    if (request.urls.size() > 1) {
      error = "-o FILE takes one URL, and " + std::to_string(request.urls.size()) +
              " are given; -d DIR chooses the folder of several";
      return std::nullopt;
    }
    if (*v == "-") {
      if (param.resume) {
        error = "-c continues a file, and -o - writes to standard output";
        return std::nullopt;
      }
      const std::optional<std::string> temporary = platform::userTempDirectory();
      if (!temporary) {
        error = "-o -: no private temporary folder to download through";
        return std::nullopt;
      }
      std::random_device random;
      request.outputFile = *temporary + "muxbrisk-get-" + std::to_string(random()) + std::to_string(random()) + ".tmp";
      request.toStandardOutput = true;
      // One connection, as a stream reader expects of a pipe.
      param.connectionCount = 1;
    } else {
      const std::optional<std::string> file = readOutputFile(*v, request.directory, error);
      if (!file) return std::nullopt;
      request.outputFile = *file;
    }
    param.replaceExisting = true;
  }
  // What a command that continues these downloads repeats.
  for (const GetOption& o : kGetOptionTable) {
    const std::string name(o.option.longName);
    if (name == "dir" || name == "output" || name == "continue" || name == "input-file" || name == "jobs" ||
        !parsed->has(name)) {
      continue;
    }
    if (o.value.empty()) {
      request.repeated.push_back("--" + name);
    } else if (name == "header") {
      for (const std::string& line : parsed->values.at(name)) {
        request.repeated.push_back("--" + name);
        request.repeated.push_back(line);
      }
    } else {
      request.repeated.push_back("--" + name);
      request.repeated.push_back(*parsed->value(name));
    }
  }
  return request;
}

}  // namespace cli
