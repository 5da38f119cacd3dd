#include "cli/netrc.h"

#include <algorithm>
#include <vector>

#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/path.h"
#include "text/ascii.h"

namespace cli {

namespace {

// The words of the text, each with whether it began a line's macro body.
struct Reader {
  std::string_view text;
  size_t at = 0;

  // The next word; nullopt at the end.
  std::optional<std::string> word() {
    while (at < text.size() && text::isAsciiSpace(text[at])) ++at;
    if (at >= text.size()) return std::nullopt;
    std::string w;
    if (text[at] == '"') {
      for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) ++at;
        w += text[at];
      }
      ++at;  // the closing quote
      return w;
    }
    while (at < text.size() && !text::isAsciiSpace(text[at])) w += text[at++];
    return w;
  }
  // Passes over a macro's body: to the first empty line.
  void skipMacro() {
    const size_t line = text.find('\n', at);
    if (line == std::string_view::npos) {
      at = text.size();
      return;
    }
    at = line + 1;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      std::string_view l = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      at = end == std::string_view::npos ? text.size() : end + 1;
      if (l.empty()) return;
    }
  }
};

// The host of a URL: between "://" (and a login) and the port or path,
// without the brackets of an IPv6 address.
std::string hostOf(std::string_view url, size_t& hostStart) {
  const size_t scheme = url.find("://");
  size_t from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t end = std::min(url.find_first_of("/?#", from), url.size());
  const size_t at = url.substr(from, end - from).rfind('@');
  if (at != std::string_view::npos) from += at + 1;
  hostStart = from;
  std::string_view host = url.substr(from, end - from);
  if (!host.empty() && host.front() == '[') return std::string(host.substr(1, host.find(']') - 1));
  return std::string(host.substr(0, host.find(':')));
}

std::string percentEncoded(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (text::isAsciiAlnum(static_cast<char>(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

}  // namespace

std::optional<NetrcLogin> netrcLogin(std::string_view text, std::string_view host) {
  Reader r{text};
  std::optional<NetrcLogin> own, fallback;
  // The entry the words now belong to: its login lands there.
  enum class Entry { none, own, other, fallback } entry = Entry::none;
  NetrcLogin current;
  const auto close = [&] {
    if (entry == Entry::own && !own && !current.login.empty()) own = current;
    if (entry == Entry::fallback && !fallback && !current.login.empty()) fallback = current;
    current = {};
  };
  while (const std::optional<std::string> w = r.word()) {
    if (*w == "machine") {
      close();
      const std::optional<std::string> name = r.word();
      entry = name && text::equalsIgnoreCase(*name, host) ? Entry::own : Entry::other;
    } else if (*w == "default") {
      close();
      entry = Entry::fallback;
    } else if (*w == "login") {
      current.login = r.word().value_or("");
    } else if (*w == "password") {
      current.password = r.word().value_or("");
    } else if (*w == "account") {
      r.word();
    } else if (*w == "macdef") {
      close();
      entry = Entry::none;
      r.skipMacro();
    }
  }
  close();
  return own ? own : fallback;
}

std::string defaultNetrcPath() {
  // Windows names the user's folder USERPROFILE (and keeps _netrc there);
  // elsewhere it is HOME.
  const std::optional<std::string> profile = platform::environmentValue("USERPROFILE");
  const bool windows = profile && !profile->empty();
  const std::optional<std::string> home = windows ? profile : platform::environmentValue("HOME");
  if (!home || home->empty()) return {};
  std::string folder = platform::utf8ToGbk(*home);
  if (folder.back() != '/' && folder.back() != platform::kPathSeparator) folder += platform::kPathSeparator;
  if (windows && platform::existingFileSize(folder + "_netrc")) return folder + "_netrc";
  return folder + ".netrc";
}

std::string withNetrcLogin(const std::string& url, std::string_view netrc) {
  size_t hostStart = 0;
  const std::string host = hostOf(url, hostStart);
  const size_t scheme = url.find("://");
  // A login written in the URL is the user's own choice.
  if (host.empty() || hostStart != (scheme == std::string::npos ? 0 : scheme + 3)) return url;
  const std::optional<NetrcLogin> login = netrcLogin(netrc, host);
  if (!login) return url;
  return url.substr(0, hostStart) + percentEncoded(login->login) + ":" + percentEncoded(login->password) + "@" +
         url.substr(hostStart);
}

}  // namespace cli
