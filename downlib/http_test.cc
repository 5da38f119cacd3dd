/*
 * Checks the request text byte for byte, the scoping of logins and caller lines, redirect
 * following and log masking, and the reading of answer headers, retry waits and chunked bodies.
 * Most tests build an HttpTarget by aggregate initialization in the field order viaProxy, host,
 * target, referer, which leaves secure false and authorization empty; others go through
 * initialHttpTarget on a recognizeUrl result, which also sets the scopes. Table tests run each row
 * under SCOPED_TRACE so a failure names its case. Request expectations are spelled out whole, so
 * any change to line order or spelling in buildHttpRequest shows here.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "downlib/http_header.h"
#include "downlib/http_request.h"
#include "downlib/retry_wait.h"
#include "downlib/version.h"
#include "platform/http_chunked.h"

namespace dl {
namespace {

using platform::ChunkedDecoder;

TEST(BuildHttpRequest, DirectRequestByteForByte) {
  // The blank in the target shows the %20 escape; with no login set, no Authorization line
  // appears.
  HttpTarget t{false, "example.com:8080", "/a b.zip", "http://example.com:8080"};
  EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", std::nullopt),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Cookie: id=7\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  // No Referer of the task's own: none is made up.
  const HttpTarget noReferer{false, "example.com:8080", "/f.zip", ""};
  // An empty referer drops only the Referer line; every other line keeps its place.
  EXPECT_EQ(buildHttpRequest(noReferer, {}, std::nullopt),
            "GET /f.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  // A request at a position carries its Range line; the cookie, given
  // only to a first request after a redirect, follows it.
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", int64_t{5000000000}),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Range: bytes=5000000000-\r\n"
            "Cookie: id=7\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
}

// The caller's lines: a line of the engine's takes the caller's value in
// its place or goes when the value is empty, others come before the cache
// lines; the engine's own range and connection lines stay its own, and the
// caller's Authorization and Cookie only reach the address's own origin.
TEST(BuildHttpRequest, TheCallersLinesReplaceRemoveOrAddByteForByte) {
  // Built through initialHttpTarget, so headersScope names this address's scheme, host and port.
  const std::optional<UrlParts> url = recognizeUrl("http://example.com:8080/f.zip");
  ASSERT_TRUE(url);
  HttpTarget t = initialHttpTarget(*url, false, "",
                                   {{"user-agent", "Agent/2"}, {"Accept", ""}, {"X-Token", "7"},
                                    {"Range", "bytes=0-0"}, {"Cookie", "a=b"}, {"Pragma", "x"}});
  // rangeFrom 100 without rangeLast gives an open range and keeps "Connection: close".
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", int64_t{100}),
            "GET /f.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "user-agent: Agent/2\r\n"
            "Range: bytes=100-\r\n"
            "Cookie: a=b\r\n"
            "X-Token: 7\r\n"
            "Pragma: x\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  // Another origin: the same host on another port.
  t.host = "example.com:8081";
  EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt),
            "GET /f.zip HTTP/1.1\r\n"
            "Host: example.com:8081\r\n"
            "user-agent: Agent/2\r\n"
            "X-Token: 7\r\n"
            "Pragma: x\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  // Through a proxy: the short form, with the caller's lines before the
  // proxy's own.
  HttpTarget proxied = initialHttpTarget(*url, true, "", {{"X-Token", "7"}, {"Referer", "http://r/"}});
  // The proxy path writes no Referer of its own, so the caller's Referer is added rather than
  // replacing one, after X-Token in the caller's order.
  EXPECT_EQ(buildHttpRequest(proxied, {}, std::nullopt),
            "GET http://example.com:8080/f.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "X-Token: 7\r\n"
            "Referer: http://r/\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
}

// A piece over a kept connection: a closed range, and no "Connection:
// close", so that the connection can carry the next request.
TEST(BuildHttpRequest, ClosedRangeKeepsTheConnection) {
  HttpTarget t{false, "example.com:8080", "/a b.zip", "http://example.com:8080"};
  // Both ends given: the range closes as bytes=20480-40959, If-Range follows it, and the request
  // ends with a bare blank line.
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", int64_t{20480}, "\"v1\"", int64_t{40959}),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Range: bytes=20480-40959\r\n"
            "If-Range: \"v1\"\r\n"
            "Cookie: id=7\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "\r\n");
  // Without a position there is no range to close: the request closes.
  EXPECT_NE(buildHttpRequest(t, {}, std::nullopt, {}, int64_t{5}).find("\r\nConnection: close\r\n\r\n"),
            std::string::npos);
}

// The first request of an address that may go over a connection of a pool
// shared by several downloads: the same lines as ever, the cookie after a
// redirect and a resume's open range among them, without "Connection: close"
// alone.
TEST(BuildHttpRequest, AFirstRequestThatKeepsItsConnectionLeavesOutOnlyTheCloseLine) {
  HttpTarget t{false, "example.com", "/f.zip", "http://example.com"};
  struct Case {
    std::string_view extra;
    std::optional<int64_t> from;
    std::string_view ifRange;
  };
  // Three rows: nothing extra, a cookie alone, and an open resume range with a validator.
  const Case cases[] = {{{}, std::nullopt, {}}, {"Cookie: id=7\r\n", std::nullopt, {}}, {{}, int64_t{4096}, "\"v1\""}};
  for (const Case& c : cases) {
    // The same call without keepOpen is the reference the expected kept form is derived from.
    const std::string closing = buildHttpRequest(t, c.extra, c.from, c.ifRange);
    SCOPED_TRACE(closing);
    const std::string kept = buildHttpRequest(t, c.extra, c.from, c.ifRange, std::nullopt, true);
    std::string expected = closing;
    // 19 is the length of "Connection: close\r\n" (17 characters and CRLF), so only that line is
    // cut and everything else must match.
    expected.replace(expected.find("Connection: close\r\n"), 19, "");
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(kept.find("Range: bytes=") != std::string::npos, c.from.has_value());
    // Here only an open range line ends in "-\r\n", as in "bytes=4096-\r\n": keepOpen never closes
    // a range.
    EXPECT_EQ(kept.find("-\r\n") != std::string::npos, c.from.has_value()) << "a resume's range stays open-ended";
  }
}

TEST(BuildHttpRequest, ThroughAProxyByteForByte) {
  // The referer field is set but never written in the proxy form, and the target is the whole URL.
  HttpTarget t{true, "example.com", "http://example.com/f.zip", "http://example.com"};
  // The cookie given as the extra line is not sent through the proxy.
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", std::nullopt),
            "GET http://example.com/f.zip HTTP/1.1\r\n"
            "Host: example.com\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
  // A range still goes through a proxy, open-ended, and the request still ends with
  // Proxy-Connection instead of Connection: close.
  EXPECT_EQ(buildHttpRequest(t, {}, int64_t{20480}),
            "GET http://example.com/f.zip HTTP/1.1\r\n"
            "Host: example.com\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Range: bytes=20480-\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
}

TEST(BuildHttpRequest, AProxyLoginGoesToTheProxyAndTheLogMasksIt) {
  HttpTarget t{true, "example.com", "http://example.com/f.zip", "http://example.com"};
  // Set directly on the target, as HttpSession does for an absolute-form route.
  t.proxyAuthorization = "Basic dTpwdw==";
  const std::string request = buildHttpRequest(t, {}, int64_t{7});
  // Proxy-Authorization follows User-Agent and comes before Range.
  EXPECT_EQ(request,
            "GET http://example.com/f.zip HTTP/1.1\r\n"
            "Host: example.com\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Proxy-Authorization: Basic dTpwdw==\r\n"
            "Range: bytes=7-\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
  // The log keeps the scheme word "Basic" and none of the value's characters.
  EXPECT_EQ(requestForLog(request).find("dTpwdw"), std::string::npos);
  EXPECT_NE(requestForLog(request).find("Proxy-Authorization: Basic ******\r\n"), std::string::npos);
  // Both names in one request are masked, each on its own line; the Authorization match does not
  // also catch the Proxy-Authorization line.
  EXPECT_EQ(requestForLog("GET / HTTP/1.1\r\nAuthorization: Basic YQ==\r\nProxy-Authorization: Basic Yg==\r\n\r\n"),
            "GET / HTTP/1.1\r\nAuthorization: Basic ******\r\nProxy-Authorization: Basic ******\r\n\r\n");
}

// A redirect may name a login in its Location: the log shows the answer
// with the password masked, and every other line as it came.
TEST(ResponseForLog, MasksALocationsPassword) {
  // The name is matched in lowercase and its two blanks stay; the X line holding the same text is
  // untouched, as only Location lines are rewritten.
  EXPECT_EQ(responseForLog("HTTP/1.1 302 Found\r\nlocation:  http://u:pw@h/g\r\nX: u:pw@h\r\n\r\n"),
            "HTTP/1.1 302 Found\r\nlocation:  http://u:******@h/g\r\nX: u:pw@h\r\n\r\n");
  // A scheme-relative location is masked too, and a header without its final blank line is still
  // walked to its end.
  EXPECT_EQ(responseForLog("HTTP/1.1 301 Moved\r\nLocation: //a:b@h/x\r\n"), "HTTP/1.1 301 Moved\r\nLocation: //a:******@h/x\r\n");
  const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n";
  // A header without a Location comes back unchanged.
  EXPECT_EQ(responseForLog(plain), plain);
}

TEST(InitialHttpTarget, AnIpv6HostKeepsItsBracketsInHostAndInTheProxyForm) {
  // The login and the bracketed host both go through recognizeUrl.
  const std::optional<UrlParts> url = recognizeUrl("http://u:p@[::1]:8080/d/f.zip");
  ASSERT_TRUE(url.has_value());
  // The same checks run once direct and once through an absolute-form proxy, with a fresh target
  // each time.
  for (const bool proxy : {false, true}) {
    SCOPED_TRACE(proxy);
    HttpTarget t = initialHttpTarget(*url, proxy, "");
    const std::string request = buildHttpRequest(t, {}, std::nullopt);
    // The brackets stay in Host in both forms.
    EXPECT_NE(request.find("\r\nHost: [::1]:8080\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.rfind(proxy ? "GET http://[::1]:8080/d/f.zip HTTP/1.1\r\n" : "GET /d/f.zip HTTP/1.1\r\n", 0),
              0u)
        << request;
    // The login belongs to [::1]:8080: it follows a redirect there, never
    // to another port of the same address.
    EXPECT_NE(request.find("Authorization: Basic "), std::string::npos);
    HttpResponse moved;
    std::string cookie;
    moved.location = "http://[::1]:8080/g";
    ASSERT_TRUE(applyRedirect(t, moved, cookie));
    EXPECT_NE(buildHttpRequest(t, {}, std::nullopt).find("Authorization: Basic "), std::string::npos);
    // Only the port changes, 8080 to 8081, which is enough for the scope to differ.
    moved.location = "http://[::1]:8081/g";
    ASSERT_TRUE(applyRedirect(t, moved, cookie));
    EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt).find("Authorization: "), std::string::npos);
  }
}

TEST(UserAgent, NamesTheProgramAndItsVersion) {
  EXPECT_EQ(userAgent(), "Muxbrisk/" + std::string(kProductVersion));
  // The version is the build's: digits and dots, as project() takes them.
  ASSERT_FALSE(kProductVersion.empty());
  // Any byte other than a digit or dot fails, and the message shows the version.
  EXPECT_EQ(kProductVersion.find_first_not_of("0123456789."), std::string_view::npos) << kProductVersion;
}

// One answer header followed by 9 body bytes, "BODYBYTES", the split point for the reader tests
// below.
constexpr std::string_view kResponse =
    "HTTP/1.1 200 OK\r\n"
    "Server: test\r\n"
    "Content-length: 10000\r\n"
    "Set-Cookie: id=7; path=/\r\n"
    "Content-Disposition: attachment; filename=\"x.zip\"\r\n"
    "\r\n"
    "BODYBYTES";

TEST(HttpHeaderReader, AssemblesTheHeaderFromAnySplit) {
  // Each inner list gives cut positions; every piece before the last must leave the reader asking
  // for more, so no cut falls after the header's end.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {5, 6, 7}, {16, 17, 18}, {60, 61, 62, 63, 64}};
  for (const auto& cuts : splits) {
    HttpHeaderReader reader;
    size_t from = 0;
    for (size_t cut : cuts) {
      EXPECT_EQ(reader.feed(kResponse.substr(from, cut - from)), HttpHeaderReader::State::needMore);
      from = cut;
    }
    // The rest, header end and body together, goes in one piece.
    reader.feed(kResponse.substr(from));
    ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
    EXPECT_EQ(reader.bodyStart(), "BODYBYTES");
    // The header is everything but the last 9 bytes, its blank line included.
    EXPECT_EQ(reader.header(), kResponse.substr(0, kResponse.size() - 9));
  }
  // One byte at a time.
  HttpHeaderReader reader;
  // Fed byte by byte, the header is done on its final LF, and the body bytes come in separate
  // later feeds.
  for (char c : kResponse) reader.feed(std::string_view(&c, 1));
  ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
  EXPECT_EQ(reader.bodyStart(), "");  // bytes after done are not kept
}

TEST(HttpHeaderReader, SkipsBytesBeforeTheStatusLine) {
  HttpHeaderReader reader;
  // The junk and its blank line are skipped, and the header read from "HTTP/1.0" gives status 404.
  reader.feed("garbage\r\n\r\nHTTP/1.0 404 Not Found\r\n\r\n");
  ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
  EXPECT_EQ(parseHttpHeader(reader.header()).status, 404);
}

TEST(HttpHeaderReader, RefusesAnOverlongHeaderAndStaysBounded) {
  const std::string head = "HTTP/1.1 200 OK\r\nX-Filler: ";
  // head is 27 bytes (17 for the status line, 10 for "X-Filler: "), so fill is 4097 - 27 - 4 =
  // 4066, and head, fill and the closing CRLFCRLF total exactly 4097.
  const std::string fill(4097 - head.size() - 4, 'x');
  HttpHeaderReader limit;
  // A header of exactly 4097 bytes is accepted; the body after it is not part of header().
  EXPECT_EQ(limit.feed(head + fill + "\r\n\r\nbody"), HttpHeaderReader::State::done);
  EXPECT_EQ(limit.header().size(), 4097u);
  HttpHeaderReader over;
  // One byte more makes 4098, which is refused.
  EXPECT_EQ(over.feed(head + fill + "x\r\n\r\n"), HttpHeaderReader::State::tooLong);
  // Never terminated, with or without a status line: refused once it cannot fit.
  const std::string line = "X-Filler: " + std::string(90, 'x') + "\r\n";
  // A header that never ends is refused whether its first line is a status line or junk.
  for (const std::string& opening : {std::string("HTTP/1.1 200 OK\r\n"), std::string("junk\r\n")}) {
    HttpHeaderReader endless;
    endless.feed(opening);
    for (int i = 0; i < 1000 && endless.state() == HttpHeaderReader::State::needMore; ++i) endless.feed(line);
    EXPECT_EQ(endless.state(), HttpHeaderReader::State::tooLong);
  }
}

TEST(ParseHttpHeader, FieldsOfA200) {
  // The header of kResponse without its body.
  const HttpResponse r = parseHttpHeader(kResponse.substr(0, kResponse.size() - 9));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentLength, 10000);
  // The Set-Cookie value is kept whole with its attributes; applyRedirect cuts it at the ';'.
  EXPECT_EQ(r.cookie.value_or(""), "id=7; path=/");
  EXPECT_EQ(r.disposition.value_or(""), "attachment; filename=\"x.zip\"\r");
  EXPECT_EQ(r.server.value_or(""), "test");
  EXPECT_FALSE(r.location.has_value());
}

// Every redirect status carries its Location; a 206 frames its body with
// Content-Length all the same, and the status line tells HTTP/1.1.
TEST(ParseHttpHeader, RedirectLocationsBodyLengthAndVersion) {
  // Each of the five redirect statuses keeps its Location.
  for (const int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    const HttpResponse r =
        parseHttpHeader("HTTP/1.1 " + std::to_string(status) + " R\r\nLocation: /x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_TRUE(isRedirectStatus(status));
    EXPECT_EQ(r.location.value_or(""), "/x");
  }
  EXPECT_FALSE(isRedirectStatus(304));
  // A 304 is no redirect, and its Location is not read.
  EXPECT_FALSE(parseHttpHeader("HTTP/1.1 304 N\r\nLocation: /x\r\n\r\n").location.has_value());
  const HttpResponse partial =
      parseHttpHeader("HTTP/1.1 206 P\r\nContent-Range: bytes 5-9/10\r\nContent-Length: 5\r\n\r\n");
  // For a 206, contentLength stays -1 while bodyLength carries the Content-Length that frames the
  // body.
  EXPECT_EQ(partial.contentLength, -1);
  EXPECT_EQ(partial.bodyLength, 5);
  EXPECT_TRUE(partial.http11);
  // An HTTP/1.0 status line clears http11, and the Connection value is read.
  const HttpResponse old = parseHttpHeader("HTTP/1.0 206 P\r\nConnection: close\r\n\r\n");
  EXPECT_FALSE(old.http11);
  EXPECT_EQ(old.connection.value_or(""), "close");
}

// A header and the contentLength and rangeStart expected from it, -1 where none is read.
struct LengthCase {
  const char* header;
  int64_t contentLength;
  int64_t rangeStart;
};

TEST(ParseHttpHeader, NumbersAreDigitsOnlyByTable) {
  // The rows expect a length past 32 bits read in full; a sign, a trailing letter, a 20-digit
  // overflow and a name inside another field's value all read as -1; a 206 giving a rangeStart but
  // no contentLength; and a 404 giving no length at all.
  const LengthCase cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n", 5000000000, -1},
      {"HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\n", -1, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", -1, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", -1, -1},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", -1, -1},
      {"HTTP/1.1 200 OK\r\nX-A: Content-Length: 7\r\n\r\n", -1, -1},
      {"HTTP/1.1 206 Partial\r\nContent-Length: 10\r\nContent-Range: bytes 100-109/110\r\n\r\n", -1, 100},
      {"HTTP/1.1 206 Partial\r\nContent-range: bytes 7-9/10\r\n\r\n", -1, 7},
      {"HTTP/1.1 206 Partial\r\nContent-Range: bytes x-9/10\r\n\r\n", -1, -1},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n", -1, -1},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.header);
    const HttpResponse r = parseHttpHeader(c.header);
    EXPECT_EQ(r.contentLength, c.contentLength);
    EXPECT_EQ(r.rangeStart, c.rangeStart);
  }
  // A status with a non-digit reads as 0.
  EXPECT_EQ(parseHttpHeader("HTTP/1.1 2x0 OK\r\n\r\n").status, 0);
  // rangeTotal is the number after the '/' of Content-Range.
  EXPECT_EQ(parseHttpHeader("HTTP/1.1 206 P\r\nContent-Range: bytes 0-9/10\r\n\r\n").rangeTotal, 10);
}

// A redirect row: the target before, the Location and optional Set-Cookie, whether it is followed,
// and the host, target and cookie line expected after.
struct RedirectCase {
  const char* note;
  bool proxy;
  const char* host;
  const char* target;
  const char* location;
  const char* cookie;  // Set-Cookie value or nullptr
  bool follows;
  const char* newHost;
  const char* newTarget;
  const char* cookieLine;
};

// Retry-After in the forms servers send; the RFC's example date is
// 784111777 seconds after 1970.
TEST(ParseHttpHeader, RetryAfterInSecondsOrAnyHttpDateByTable) {
  constexpr int64_t kExample = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  const struct {
    const char* value;
    int64_t now;
    std::optional<int64_t> seconds;
  } cases[] = {
      {"120", 0, 120},
      {"0", 0, 0},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample - 30, 30},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kExample - 30, 30},
      {"Sun Nov  6 08:49:37 1994", kExample - 30, 30},
      {"Sun, 06 Nov 1994 08:49:37 GMT", kExample + 5, 0},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0, 0},
      {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599 - 60, 60},
      {"-5", 0, std::nullopt},
      {"1.5", 0, std::nullopt},
      {"soon", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"Sun, 06 Foo 1994 08:49:37 GMT", 0, std::nullopt},
      {"Sun, 06 Nov 1994 25:49:37 GMT", 0, std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 CET", 0, std::nullopt},
  };
  // Each row gives a Retry-After value and the current time in seconds; the result is the seconds
  // left from then, 0 for a time already past, or none for a negative, fractional, empty or wordy
  // value, an unknown month, an hour of 25 or a zone other than GMT.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(retryAfterSeconds(c.value, c.now), c.seconds);
  }
  // Read for a busy server's answers only, its name in any case.
  const struct {
    const char* header;
    std::optional<std::string> retryAfter;
  } answers[] = {
      {"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120\r\n\r\n", "120"},
      {"HTTP/1.1 429 Too Many Requests\r\nretry-after:7 \r\n\r\n", "7"},
      {"HTTP/1.1 429 Too Many Requests\r\nX-Retry-After: 7\r\n\r\n", std::nullopt},
      {"HTTP/1.1 200 OK\r\nRetry-After: 120\r\n\r\n", std::nullopt},
  };
  // Only the 503 and 429 answers keep Retry-After; the name is read in any case, "retry-after:7 "
  // without a blank after the colon and with one after the value comes out as "7", a longer name
  // merely ending in Retry-After is not taken, and a 200 carries none.
  for (const auto& a : answers) {
    SCOPED_TRACE(a.header);
    EXPECT_EQ(parseHttpHeader(a.header).retryAfter, a.retryAfter);
  }
}

// The wait before each retry: fixed, or doubling from the first with its
// jitter, or the server's, within the cap.
TEST(RetryWait, FixedGrowingOrTheServersWithinTheCapByTable) {
  // Rows of grows, retry number, the server's wait in ms (-1 for none), jitter factor and expected
  // wait in ms.
  const struct {
    bool grows;
    int number;
    int64_t serverMs;
    double jitter;
    int64_t wait;
  } cases[] = {
      {false, 1, -1, 1.0, 1000},     {false, 4, 5000, 1.25, 1000},  {true, 1, -1, 1.0, 1000},
      {true, 2, -1, 1.0, 2000},      {true, 3, -1, 1.0, 4000},      {true, 3, -1, 0.75, 3000},
      {true, 3, -1, 1.25, 5000},     {true, 3, -1, 3.0, 5000},      {true, 8, -1, 1.0, 120000},
      {true, 1000, -1, 1.25, 120000}, {true, 1, 30000, 1.25, 30000}, {true, 5, 0, 1.0, 0},
      {true, 1, 3600000, 1.0, 120000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.grows << " " << c.number << " " << c.serverMs << " " << c.jitter);
    TaskParam p;
    p.retryWaitMs = 1000;
    p.retryWaitGrows = c.grows;
    p.retryMaxWaitMs = 120000;
    // With a base of 1000 and a cap of 120000 the rows trace: a fixed wait stays 1000 whatever the
    // number, server wait or jitter; growing doubles per retry, so number 3 gives 4000, 3000 at
    // jitter 0.75 and 5000 at 1.25; jitter 3.0 also gives 5000, holding the factor to 1.25; number
    // 8 would be 128000 and is capped; a server's wait is used as given, 30000 despite jitter and
    // 0, but within the cap.
    EXPECT_EQ(retryWaitMs(p, c.number, c.serverMs, c.jitter), c.wait);
  }
  // Each of 50 draws must lie between 0.75 and 1.25, the range the table's jitters span.
  for (int i = 0; i < 50; ++i) {
    const double j = retryJitter();
    EXPECT_GE(j, 0.75);
    EXPECT_LE(j, 1.25);
  }
}

TEST(ApplyRedirect, ByTable) {
  const RedirectCase cases[] = {
      {"relative", false, "h", "/dir/file.zip", "other.zip", nullptr, true, "h", "/dir/other.zip", ""},
      {"relative in a folder", false, "h", "/dir/file.zip", "sub/o.zip", nullptr, true, "h", "/dir/sub/o.zip", ""},
      {"from the root", false, "h:81", "/dir/file.zip", "/new/f.zip", nullptr, true, "h:81", "/new/f.zip", ""},
      {"absolute", false, "h", "/dir/f.zip", "http://other:8080/x/y.zip", nullptr, true, "other:8080", "/x/y.zip", ""},
      {"absolute through a proxy", true, "h", "http://h/f", "http://o/y.zip", nullptr, true, "o", "http://o/y.zip", ""},
      {"relative through a proxy", true, "h", "http://h/d/f", "g.zip", nullptr, true, "h", "http://h/d/g.zip", ""},
      {"cookie to the same host", false, "h", "/f", "g", "id=7; path=/", true, "h", "/g",
       "Cookie: id=7\r\n"},
      {"cookie without attributes", false, "h", "/f", "/g", "id=7", true, "h", "/g", "Cookie: id=7\r\n"},
      {"cookie not to another host", false, "h", "/f", "http://o/g", "id=7", true, "o", "/g", ""},
      {"cookie not to another port", false, "h", "/f", "http://h:81/g", "id=7", true, "h:81", "/g",
       ""},
      {"ftp", false, "h", "/f", "ftp://o/g", nullptr, false, "", "", ""},
      {"https", false, "h", "/f", "https://o/g", nullptr, true, "o", "/g", ""},
      {"https with a port", false, "h", "/f", "https://o:8443/d/g", nullptr, true, "o:8443", "/d/g", ""},
      {"cookie not from http to https", false, "h", "/f", "https://h/g", "id=7", true, "h", "/g", ""},
      {"https without a host", false, "h", "/f", "https:///g", nullptr, false, "", "", ""},
      {"no host", false, "h", "/f", "http:///g", nullptr, false, "", "", ""},
      {"line feed in the location", false, "h", "/f", "/g\nSet-Cookie: x=1", nullptr, false, "", "", ""},
      {"carriage return in the location", false, "h", "/f", "/g\rX: 1", nullptr, false, "", "", ""},
      {"tab in the location", false, "h", "/f", "http://o/g\t.zip", nullptr, false, "", "", ""},
      {"zero byte in the location", false, "h", "/f", "/g\0x", nullptr, false, "", "", ""},
      {"DEL in the location", false, "h", "/f", "/g\x7f", nullptr, false, "", "", ""},
      {"blank in a relative location", false, "h", "/f", "/g h.zip", nullptr, false, "", "", ""},
      {"blank in the location's host", false, "h", "/f", "https://o .test/g", nullptr, false, "", "", ""},
      {"escape byte in the location's host", false, "h", "/f", "https://o\x1b.test/g", nullptr, false, "", "", ""},
      {"host of another alphabet", false, "h", "/f", "https://o\xD6\xD0.test/g", nullptr, false, "", "", ""},
      {"percent sign in the location's host", false, "h", "/f", "https://localhost%00.o.test/g", nullptr, false,
       "", "", ""},
      {"a login in the location is dropped", false, "h", "/f", "http://u:p@o/g", nullptr, true, "o", "/g", ""},
      {"parent folder", false, "h", "/a/b/f", "../g", nullptr, true, "h", "/a/g", ""},
      {"above the root", false, "h", "/a/f", "../../g", nullptr, true, "h", "/g", ""},
      {"query only", false, "h", "/a/f?x=1", "?y=2", nullptr, true, "h", "/a/f?y=2", ""},
      {"relative with a query", false, "h", "/a/f", "g?q", nullptr, true, "h", "/a/g?q", ""},
      {"scheme-relative", false, "h", "/a/f", "//o:82/g", nullptr, true, "o:82", "/g", ""},
      {"scheme-relative without a path", false, "h", "/a/f", "//o", nullptr, true, "o", "/", ""},
      {"absolute without a path, with a query", false, "h", "/f", "http://o?q", nullptr, true, "o", "/?q", ""},
      {"fragment dropped", false, "h", "/a/f", "g#frag", nullptr, true, "h", "/a/g", ""},
      {"scheme in capitals", false, "h", "/f", "HTTP://o/g", nullptr, true, "o", "/g", ""},
      {"parent through a proxy", true, "h", "http://h/a/b/f", "../g", nullptr, true, "h", "http://h/a/g", ""},
      {"another scheme without slashes", false, "h", "/f", "mailto:x@o", nullptr, false, "", "", ""},
      {"empty location", false, "h", "/f", "", nullptr, false, "", "", ""},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.note);
    // Every row starts with the referer "old", which must survive the redirect.
    HttpTarget t{c.proxy, c.host, c.target, "old"};
    HttpResponse r;
    r.status = 302;
    // char_traits measures "/g\0x" as 2, stopping at the NUL; the extra 2 brings in the NUL and
    // "x", so that row's location is 4 bytes long.
    r.location = std::string(c.location, c.location + std::char_traits<char>::length(c.location) +
                                             (std::string_view(c.note) == "zero byte in the location" ? 2 : 0));
    if (c.cookie) r.cookie = c.cookie;
    // A value the call must overwrite: each followed row compares the cookie line with its
    // expected one, empty or not.
    std::string cookieLine = "stale";
    ASSERT_EQ(applyRedirect(t, r, cookieLine), c.follows);
    // A refused redirect's target is not compared.
    if (!c.follows) continue;
    EXPECT_EQ(t.host, c.newHost);
    EXPECT_EQ(t.target, c.newTarget);
    EXPECT_EQ(t.referer, "old") << "the task's Referer stays; none is made up";
    EXPECT_EQ(cookieLine, c.cookieLine);
  }
}

// The scheme a redirect leads to, and what stays behind when it changes:
// a cookie and a login belong to one scheme, host and port.
TEST(ApplyRedirect, SchemeChangesEitherWay) {
  struct Case {
    const char* note;
    bool secure;
    const char* location;
    bool nowSecure;
    bool cookiePasses;
  };
  // The cookie passes only while scheme, host and port stay: http to https and back both drop it,
  // while a relative or rooted location over https keeps it, as does an explicit 443.
  const Case cases[] = {
      {"http to https", false, "https://h/g", true, false},
      {"https to http", true, "http://h/g", false, false},
      {"https stays https", true, "https://h/g", true, true},
      {"https relative", true, "g", true, true},
      {"https from the root", true, "/d/g", true, true},
      {"https, explicit default port", true, "https://h:443/g", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    HttpTarget t{false, "h", "/f", "old"};
    t.secure = c.secure;
    HttpResponse r;
    r.location = c.location;
    r.cookie = "id=7";
    std::string cookieLine;
    // Every row is followed; only the scheme and the cookie line differ.
    ASSERT_TRUE(applyRedirect(t, r, cookieLine));
    EXPECT_EQ(t.secure, c.nowSecure);
    EXPECT_EQ(t.referer, "old");
    EXPECT_EQ(!cookieLine.empty(), c.cookiePasses);
  }
}

TEST(HttpTarget, LoginOfAnHttpsAddressIsNotSentAfterAStepDownToHttp) {
  const std::optional<UrlParts> url = recognizeUrl("https://u:p@h/f");
  ASSERT_TRUE(url);
  // A login on an https address is sent while the scheme stays https.
  HttpTarget t = initialHttpTarget(*url, false, "");
  EXPECT_TRUE(t.secure);
  EXPECT_EQ(t.referer, "");
  EXPECT_NE(buildHttpRequest(t, {}, std::nullopt).find("Authorization: Basic"), std::string::npos);
  HttpResponse r;
  r.location = "http://h/f";
  std::string cookieLine;
  // Stepping down to http on the same host changes the scope, so the login stays behind.
  ASSERT_TRUE(applyRedirect(t, r, cookieLine));
  EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt).find("Authorization"), std::string::npos);
}

TEST(ApplyRedirect, AnOverlongCookieFails) {
  HttpTarget t{false, "h", "/f", "r"};
  HttpResponse r;
  r.location = "g";
  // 4087 bytes, one past the limit, fail; 4086 pass.
  r.cookie = std::string(4087, 'c');
  std::string line;
  EXPECT_FALSE(applyRedirect(t, r, line));
  r.cookie = std::string(4086, 'c');
  EXPECT_TRUE(applyRedirect(t, r, line));
}

// A login in the address goes into one line only: Authorization, to its own
// host; Host, Referer and a proxy's request line never carry it.
TEST(HttpTarget, ALoginIsSentOnlyAsAuthorizationToItsOwnHost) {
  struct Case {
    const char* url;
    bool proxy;
    const char* host;
    const char* target;
    const char* referer;
    const char* authorization;
  };
  // The rows cover a direct and a proxied login, a percent-encoded login that basicCredentials
  // decodes before encoding, and an address without one.
  const Case cases[] = {
      {"http://u:pw@h/d/f.zip", false, "h", "/d/f.zip", "", "Basic dTpwdw=="},
      {"http://u:pw@h:81/d/f.zip", true, "h:81", "http://h:81/d/f.zip", "", "Basic dTpwdw=="},
      {"http://user%40x:p%3Aw@h/f", false, "h", "/f", "", "Basic dXNlckB4OnA6dw=="},
      {"http://h/f", false, "h", "/f", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const auto url = recognizeUrl(c.url);
    ASSERT_TRUE(url);
    HttpTarget t = initialHttpTarget(*url, c.proxy, "");
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.target, c.target);
    EXPECT_EQ(t.referer, c.referer);
    EXPECT_EQ(t.authorization, c.authorization);
    const std::string request = buildHttpRequest(t, {}, std::nullopt);
    EXPECT_EQ(request.find("u:pw"), std::string::npos);
    // No '@' anywhere: neither Host, the request line nor Referer carries the login.
    EXPECT_EQ(request.find("@"), std::string::npos) << request;
    // *c.authorization != 0 tests for a non-empty expected value.
    EXPECT_EQ(request.find("Authorization: ") != std::string::npos, *c.authorization != 0);
    EXPECT_EQ(requestForLog(request).find("dTpwdw"), std::string::npos) << "the log masks it";
    // Redirected to another host, the login stays behind; back on its own
    // host it goes again.
    HttpResponse moved;
    moved.location = "http://other/g";
    std::string cookie;
    ASSERT_TRUE(applyRedirect(t, moved, cookie));
    EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt).find("Authorization"), std::string::npos);
    // Back on the row's own host, port included ("h:81" for the proxy row), the scope matches
    // again and the login goes if there is one.
    moved.location = std::string("http://") + c.host + "/g";
    ASSERT_TRUE(applyRedirect(t, moved, cookie));
    EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt).find("Authorization: ") != std::string::npos,
              *c.authorization != 0);
  }
  EXPECT_EQ(requestForLog("GET / HTTP/1.1\r\nAuthorization: Basic dTpwdw==\r\nX: 1\r\n\r\n"),
            "GET / HTTP/1.1\r\nAuthorization: Basic ******\r\nX: 1\r\n\r\n");
}

TEST(BuildHttpRequest, PositionedRequestsCarryIfRange) {
  HttpTarget t{false, "h", "/f", "http://h"};
  // The int 100 converts to the optional int64_t range start.
  const std::string direct = buildHttpRequest(t, {}, 100, "\"v1\"");
  EXPECT_NE(direct.find("Range: bytes=100-\r\nIf-Range: \"v1\"\r\n"), std::string::npos) << direct;
  EXPECT_EQ(buildHttpRequest(t, {}, 100).find("If-Range"), std::string::npos) << "no validator, no line";
  // A validator without a position adds nothing.
  EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt, "\"v1\"").find("If-Range"), std::string::npos)
      << "only positioned requests";
  t.viaProxy = true;
  // Through a proxy a date validator is written the same way.
  const std::string proxied = buildHttpRequest(t, {}, 100, "Tue, 01 Dec 2026 10:00:00 GMT");
  EXPECT_NE(proxied.find("If-Range: Tue, 01 Dec 2026 10:00:00 GMT\r\n"), std::string::npos) << proxied;
}

TEST(ParseHttpHeader, ValidatorIsTheETagElseTheDate) {
  struct Case {
    const char* header;
    const char* validator;  // "" for none
    int64_t rangeEnd;
  };
  // The rows expect the ETag over Last-Modified when both are there, a weak tag kept with its W/,
  // the date alone when there is no tag, nothing when neither, and rangeEnd 9 for a closed
  // Content-Range but -1 for an open one.
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nETag: \"a1\"\r\nLast-Modified: Tue\r\n\r\n", "\"a1\"", -1},
      {"HTTP/1.1 200 OK\r\nEtag: W/\"a1\"\r\n\r\n", "W/\"a1\"", -1},
      {"HTTP/1.1 200 OK\r\nLast-Modified: Tue\r\n\r\n", "Tue", -1},
      {"HTTP/1.1 200 OK\r\n\r\n", "", -1},
      {"HTTP/1.1 206 P\r\nContent-Range: bytes 5-9/10\r\nETag: \"b\"\r\n\r\n", "\"b\"", 9},
      {"HTTP/1.1 206 P\r\nContent-Range: bytes 5-/10\r\n\r\n", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const HttpResponse r = parseHttpHeader(c.header);
    EXPECT_EQ(r.validator().value_or(""), c.validator);
    EXPECT_EQ(r.rangeEnd, c.rangeEnd);
  }
}

TEST(ChunkedDecoder, DecodesInEverySplitAndRefusesBadOrEndlessBodies) {
  struct Case {
    const char* name;
    std::string bytes;
    ChunkedDecoder::State state;
    std::string decoded;
    size_t trailing;  // bytes after the body, not taken
  };
  // The decoder below takes at most 16 decoded bytes, so the 32-byte chunk of "over the limit" is
  // refused though well formed; "NEXT" after the trailer is not taken, which the trailing count of
  // 4 checks.
  const Case cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", ChunkedDecoder::State::done, "hello world", 0},
      {"extension and trailer", "5;x=1\r\nhello\r\n0\r\nX-T: 1\r\n\r\nNEXT", ChunkedDecoder::State::done, "hello",
       4},
      {"hex in capitals", "A\r\n0123456789\r\n0\r\n\r\n", ChunkedDecoder::State::done, "0123456789", 0},
      {"empty body", "0\r\n\r\n", ChunkedDecoder::State::done, "", 0},
      {"not hex", "g\r\nx\r\n0\r\n\r\n", ChunkedDecoder::State::bad, "", 0},
      {"no CR before LF", "5\nhello\r\n0\r\n\r\n", ChunkedDecoder::State::bad, "", 0},
      {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", ChunkedDecoder::State::bad, "", 0},
      {"over the limit", "20\r\n" + std::string(32, 'x') + "\r\n0\r\n\r\n", ChunkedDecoder::State::bad, "", 0},
      {"endless size line", std::string(2000, '1'), ChunkedDecoder::State::bad, "", 0},
      {"not ended yet", "5\r\nhel", ChunkedDecoder::State::needMore, "hel", 0},
  };
  for (const Case& c : cases) {
    // Each row is fed in two pieces cut at 0, 1, 3 and 7 bytes; the second piece goes in only
    // while the decoder still wants more.
    for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(7)}) {
      SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
      ChunkedDecoder decoder(16);
      std::string out;
      // The cut is held to the input's length: "0\r\n\r\n" is 5 bytes, so the cut at 7 becomes 5.
      const size_t first = std::min(cut, c.bytes.size());
      size_t taken = decoder.feed(std::string_view(c.bytes).substr(0, first), out);
      if (decoder.state() == ChunkedDecoder::State::needMore)
        taken += decoder.feed(std::string_view(c.bytes).substr(first), out);
      EXPECT_EQ(decoder.state(), c.state);
      if (c.state == ChunkedDecoder::State::bad) {
        // A refused body may have decoded part of its data, but never more than the limit.
        EXPECT_LE(out.size(), 16u) << "never more than the limit";
      } else {
        EXPECT_EQ(out, c.decoded);
      }
      if (c.state == ChunkedDecoder::State::done) {
        // The bytes taken over both feeds must be all but the trailing ones.
        EXPECT_EQ(taken, c.bytes.size() - c.trailing);
      }
    }
  }
}

}  // namespace
}  // namespace dl
