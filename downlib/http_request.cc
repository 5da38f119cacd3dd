/*
 * Builds the text of HTTP/1.1 GET requests for a task and follows redirect answers by rewriting
 * its HttpTarget. initialHttpTarget splits the login off the address as an Authorization value and
 * records the scheme, host and port scope in which that login and the caller's Authorization and
 * Cookie lines may go out. buildHttpRequest recomputes the target's current scope on every call
 * and compares it with those records. RequestLines collects the engine's lines in order, then lets
 * the caller's lines replace, remove or add to them. applyRedirect changes the target only after
 * every check on the location has passed, and the log helpers mask credentials in copies of the
 * text.
 */
#include "downlib/http_request.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "downlib/schemes.h"
#include "downlib/url.h"
#include "downlib/version.h"
#include "text/ascii.h"

namespace dl {

namespace {

// Only the space byte is rewritten; every other byte is copied as is, so "/a b.zip" becomes
// "/a%20b.zip".
std::string withEscapedBlanks(std::string_view target) {
  std::string out;
  out.reserve(target.size());
  for (char c : target) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

// Scheme, host and port of a host part, as a cookie's scope:
// "scheme://host:port".
std::string cookieScope(std::string_view hostPart, bool secure) {
  const std::optional<HostAndPort> split = splitHostPort(hostPart);
  // A host part that does not split keeps no port in its scope and is lowercased as a whole.
  if (!split) return std::string(httpScheme(secure)) + text::lowerAscii(hostPart);
  // A port of 0 means none was written, so the scheme's default stands in: over https "h" and
  // "h:443" give one scope, and a cookie passes between them.
  const int port = split->port != 0 ? split->port : schemeOf(Protocol::http, secure).defaultPort;
  // Scheme, lowercased host and decimal port are joined, so comparing two scopes compares all
  // three at once: "Example.com:8080" and "example.com:8080" over http match, ":8081" does not.
  return std::string(httpScheme(secure)) + text::lowerAscii(hostForUrl(split->host)) + ":" + std::to_string(port);
}

// The host part without a "user:password@".
std::string_view withoutLogin(std::string_view hostPart) {
  // The last '@' is taken, so everything before it, even another '@', counts as the login.
  const size_t at = hostPart.rfind('@');
  return at == std::string_view::npos ? hostPart : hostPart.substr(at + 1);
}

// The lines of a request being built, before the caller's are applied.
class RequestLines {
 public:
  // Lines keep insertion order; a line whose name is later emptied stays in the vector, and text()
  // skips it.
  void add(std::string_view name, std::string value) { lines_.push_back({std::string(name), std::move(value)}); }
  // A whole "Name: value\r\n" line (an extra line of the engine's).
  void addLine(std::string_view line) {
    while (line.ends_with("\r\n")) line.remove_suffix(2);
    // An empty extra header, or one made only of CRLFs, adds nothing.
    if (line.empty()) return;
    const size_t colon = line.find(':');
    // Blanks right after the colon are dropped, so "Cookie: id=7\r\n" is stored as the pair
    // ("Cookie", "id=7").
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    add(line.substr(0, colon), std::string(value));
  }
  // The caller's lines, those of `scoped` names only where `inScope`.
  void apply(const std::vector<HeaderLine>& headers, bool inScope) {
    // Caller lines are matched only against the engine's lines, never against each other: two
    // caller lines of one new name are both added, while two matching one engine line leave the
    // last value in it.
    const size_t engines = lines_.size();
    for (const auto& [name, value] : headers) {
      // Nameless lines and any engine-only name, in any case, are dropped.
      if (name.empty() || isEngineOnlyHeader(name)) continue;
      // The caller's Authorization and Cookie go only while the request's scope equals
      // headersScope; every other name goes to any host.
      const bool personal = text::equalsIgnoreCase(name, "Authorization") || text::equalsIgnoreCase(name, "Cookie");
      if (personal && !inScope) continue;
      const auto own = std::find_if(lines_.begin(), lines_.begin() + static_cast<ptrdiff_t>(engines),
                                    [&](const HeaderLine& l) { return text::equalsIgnoreCase(l.first, name); });
      if (own != lines_.begin() + static_cast<ptrdiff_t>(engines)) {
        own->second = value;
        // An empty value blanks the name, which text() treats as removal; otherwise the caller's
        // spelling of the name replaces the engine's, as "user-agent" does in the tests.
        own->first = own->second.empty() ? std::string() : name;
      } else if (!value.empty()) {
        // A new name with an empty value is not added at all.
        added_.push_back({name, value});
      }
    }
  }
  // The caller's added lines go here, before the lines added after this.
  void markAddedLines() { addedAt_ = lines_.size(); }
  // Added lines are written just before the line at addedAt_; when no mark was set (the proxy
  // path) or the mark is past the last line, the check after the loop writes them last.
  std::string text() const {
    std::string r;
    const auto write = [&r](const HeaderLine& line) {
      if (!line.first.empty()) r += line.first + ": " + line.second + "\r\n";
    };
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i == addedAt_) std::for_each(added_.begin(), added_.end(), write);
      write(lines_[i]);
    }
    if (addedAt_ >= lines_.size()) std::for_each(added_.begin(), added_.end(), write);
    return r;
  }

 private:
  std::vector<HeaderLine> lines_;
  std::vector<HeaderLine> added_;
  // SIZE_MAX means no position was marked, so added lines go after every other line.
  size_t addedAt_ = SIZE_MAX;
};

}  // namespace

// A case-insensitive search: "range" and "RANGE" both match "Range".
bool isEngineOnlyHeader(std::string_view name) {
  return std::any_of(std::begin(kEngineOnlyHeaders), std::end(kEngineOnlyHeaders),
                     [&](std::string_view own) { return text::equalsIgnoreCase(own, name); });
}

std::string userAgent() { return "Muxbrisk/" + std::string(kProductVersion); }

HttpTarget initialHttpTarget(const UrlParts& parts, bool viaProxy, std::string_view referer,
                             std::vector<HeaderLine> headers) {
  HttpTarget t;
  t.viaProxy = viaProxy;
  t.secure = parts.secure;
  // Host never carries the login, though hostPart may.
  t.host = std::string(withoutLogin(parts.hostPart));
  // The fragment is the client's own: it is never sent.
  const std::string path = parts.path.substr(0, parts.path.find('#'));
  // The address as it may be shown to others: without its login.
  const std::string plain = std::string(httpScheme(t.secure)) + t.host + path;
  // Through an absolute-form proxy the request line names the whole URL; otherwise only the path
  // and query.
  t.target = viaProxy ? plain : path;
  t.referer = std::string(referer);
  t.headers = std::move(headers);
  // Both scopes come from the host without its login, so a redirect back to the same scheme, host
  // and port sends the login and the caller's personal lines again.
  t.headersScope = cookieScope(t.host, t.secure);
  // The '@' is looked for in the original hostPart, since t.host has already lost it.
  const size_t at = parts.hostPart.rfind('@');
  if (at != std::string::npos) {
    // basicCredentials percent-decodes the login, as curl and browsers read
    // it ("p%40ss" sends "p@ss").
    t.authorization = basicCredentials(std::string_view(parts.hostPart).substr(0, at));
    t.authorizationScope = cookieScope(t.host, t.secure);
  }
  return t;
}

std::string buildHttpRequest(const HttpTarget& t, std::string_view extraHeader, std::optional<int64_t> rangeFrom,
                             std::string_view ifRange, std::optional<int64_t> rangeLast, bool keepOpen) {
  // A closed range needs both ends; rangeLast alone adds no Range line, and the request still
  // closes its connection.
  const bool closedRange = rangeFrom && rangeLast;
  const bool kept = closedRange || keepOpen;
  // Recomputed from the current host and scheme, so once applyRedirect has moved t to another
  // origin the stored scopes stop matching and the personal lines are left out.
  const bool inScope = cookieScope(t.host, t.secure) == t.headersScope;
  const bool authorized = !t.authorization.empty() && cookieScope(t.host, t.secure) == t.authorizationScope;
  RequestLines lines;
  // Shared by both paths, so Range and If-Range follow the login lines in each; If-Range is
  // written only with a Range line.
  const auto addRange = [&] {
    if (!rangeFrom) return;
    // rangeFrom 20480 with rangeLast 40959 gives "bytes=20480-40959"; rangeFrom 20480 alone gives
    // "bytes=20480-".
    lines.add("Range", "bytes=" + std::to_string(*rangeFrom) + "-" + (closedRange ? std::to_string(*rangeLast) : ""));
    if (!ifRange.empty()) lines.add("If-Range", std::string(ifRange));
  };
  std::string r = "GET " + withEscapedBlanks(t.target) + " HTTP/1.1\r\n";
  lines.add("Host", t.host);
  // The proxy form writes no Accept, Referer, extra header or cache lines, and the caller's new
  // lines come last among the RequestLines.
  if (t.viaProxy) {
    lines.add("User-Agent", userAgent());
    if (authorized) lines.add("Authorization", t.authorization);
    if (!t.proxyAuthorization.empty()) lines.add("Proxy-Authorization", t.proxyAuthorization);
    addRange();
    lines.apply(t.headers, inScope);
    r += lines.text();
    // Appended outside RequestLines, so no caller line can replace it, and written whatever
    // keepOpen or the range say.
    r += "Proxy-Connection: Keep-Alive\r\n\r\n";
    return r;
  }
  lines.add("Accept", "*/*");
  if (!t.referer.empty()) lines.add("Referer", t.referer);
  lines.add("User-Agent", userAgent());
  if (authorized) lines.add("Authorization", t.authorization);
  addRange();
  lines.addLine(extraHeader);
  lines.markAddedLines();
  lines.add("Pragma", "no-cache");
  lines.add("Cache-Control", "no-cache");
  lines.apply(t.headers, inScope);
  r += lines.text();
  // Written outside RequestLines after the caller's lines, so the caller cannot remove or change
  // it.
  r += kept ? "\r\n" : "Connection: close\r\n\r\n";
  return r;
}

// Only the first line of each name is masked; the match includes the leading CRLF, so a name at
// the very start of the text is not taken.
std::string requestForLog(std::string request) {
  for (const std::string_view name : {"\r\nAuthorization: ", "\r\nProxy-Authorization: "}) {
    const size_t at = request.find(name);
    if (at == std::string::npos) continue;
    const size_t from = at + name.size();
    const size_t end = request.find("\r\n", from);
    // With a blank inside the line, the word before it ("Basic") stays and only what follows is
    // masked; without one the whole value is.
    const size_t blank = request.find(' ', from);  // after the scheme's name
    const size_t value = blank != std::string::npos && blank < end ? blank + 1 : from;
    request.replace(value, end - value, "******");
  }
  return request;
}

// Each line's start is compared with "location:" in any case; every other line is left byte for
// byte.
std::string responseForLog(std::string header) {
  for (size_t line = 0; line < header.size();) {
    const size_t end = std::min(header.find("\r\n", line), header.size());
    constexpr std::string_view kLocation = "location:";
    if (text::startsWithIgnoreCase(std::string_view(header).substr(line, end - line), kLocation)) {
      size_t value = line + kLocation.size();
      while (value < end && header[value] == ' ') ++value;
      const std::string shown = addressForLog(std::string_view(header).substr(value, end - value));
      header.replace(value, end - value, shown);
      // The next line starts after the replacement and its CRLF, since the masked address may
      // differ in length from the original.
      line = value + shown.size() + 2;
    } else {
      // For a last line without CRLF, end equals the size and this steps past it, ending the loop.
      line = end + 2;
    }
  }
  return header;
}

bool applyRedirect(HttpTarget& t, const HttpResponse& response, std::string& cookieLine) {
  // Cleared first, so every false return leaves no stale cookie line.
  cookieLine.clear();
  // A control byte or blank in the location would end a line of the next
  // request, split its request line or hide part of the address.
  if (response.location && holdsControlOrBlank(*response.location)) return false;
  std::string cookie;
  if (response.cookie) {
    // The limit applies to the whole Set-Cookie value, attributes included: 4086 characters pass,
    // 4087 fail.
    if (response.cookie->size() > 4086) return false;
    // Only the pair before the first ';' is passed on: "id=7; path=/" gives "id=7".
    cookie = response.cookie->substr(0, response.cookie->find(';'));
  }
  const std::string location = response.location.value_or("");
  if (location.empty()) return false;
  // Taken before t changes: the cookie may go on only within the scope of the address that set it.
  const std::string oldScope = cookieScope(t.host, t.secure);
  // The location is read beside the address that answered with it; the
  // fragment of the result is never sent.
  const std::string base = t.viaProxy ? t.target : std::string(httpScheme(t.secure)) + t.host + t.target;
  std::string next = resolveReference(base, location);
  next.erase(std::min(next.find('#'), next.size()));
  const bool secure = text::startsWithIgnoreCase(next, httpScheme(true));
  // ftp:// and every other scheme: this transport cannot follow it.
  if (!secure && !text::startsWithIgnoreCase(next, httpScheme(false))) return false;
  // An address without a path asks for the server's root.
  const size_t hostFrom = httpScheme(secure).size();
  const size_t pathFrom = std::min(next.find_first_of("/?", hostFrom), next.size());
  if (pathFrom == next.size() || next[pathFrom] == '?') next.insert(pathFrom, "/");
  const std::optional<UrlParts> url = recognizeUrl(next);
  // Until here t is unchanged, so every false return leaves the old target in place.
  if (!url || url->protocol != Protocol::http || url->secure != secure) return false;
  t.secure = url->secure;
  // A login in the location is dropped; authorization and its scope are kept, so the old login
  // goes again only where the new scope equals its own.
  t.host = std::string(withoutLogin(url->hostPart));
  const std::string plain = std::string(httpScheme(t.secure)) + t.host + url->path;
  t.target = t.viaProxy ? plain : url->path;
  // A cookie holding CR or LF is left out without failing the redirect.
  const bool oneLine = cookie.find_first_of("\r\n") == std::string::npos;
  if (!cookie.empty() && oneLine && cookieScope(t.host, t.secure) == oldScope) cookieLine = "Cookie: " + cookie + "\r\n";
  return true;
}

}  // namespace dl
