#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downlib/http_header.h"
#include "downlib/http_request.h"

namespace dl {
namespace {

TEST(BuildHttpRequest, DirectRequestByteForByte) {
  HttpTarget t{false, "example.com:8080", "/a b.zip", "http://example.com:8080"};
  EXPECT_EQ(buildHttpRequest(t, {}, std::nullopt),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", std::nullopt),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Cookie: id=7\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
  // A request at a position carries its Range line, never the cookie.
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", int64_t{5000000000}),
            "GET /a%20b.zip HTTP/1.1\r\n"
            "Host: example.com:8080\r\n"
            "Accept: */*\r\n"
            "Referer: http://example.com:8080\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Range: bytes=5000000000-\r\n"
            "Pragma: no-cache\r\n"
            "Cache-Control: no-cache\r\n"
            "Connection: close\r\n\r\n");
}

TEST(BuildHttpRequest, ThroughAProxyByteForByte) {
  HttpTarget t{true, "example.com", "http://example.com/f.zip", "http://example.com"};
  EXPECT_EQ(buildHttpRequest(t, "Cookie: id=7\r\n", std::nullopt),
            "GET http://example.com/f.zip HTTP/1.1\r\n"
            "Host: example.com\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
  EXPECT_EQ(buildHttpRequest(t, {}, int64_t{20480}),
            "GET http://example.com/f.zip HTTP/1.1\r\n"
            "Host: example.com\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
            "Range: bytes=20480-\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
}

constexpr std::string_view kResponse =
    "HTTP/1.1 200 OK\r\n"
    "Server: test\r\n"
    "Content-length: 10000\r\n"
    "Set-Cookie: id=7; path=/\r\n"
    "Content-Disposition: attachment; filename=\"x.zip\"\r\n"
    "\r\n"
    "BODYBYTES";

TEST(HttpHeaderReader, AssemblesTheHeaderFromAnySplit) {
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {5, 6, 7}, {16, 17, 18}, {60, 61, 62, 63, 64}};
  for (const auto& cuts : splits) {
    HttpHeaderReader reader;
    size_t from = 0;
    for (size_t cut : cuts) {
      EXPECT_EQ(reader.feed(kResponse.substr(from, cut - from)), HttpHeaderReader::State::needMore);
      from = cut;
    }
    reader.feed(kResponse.substr(from));
    ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
    EXPECT_EQ(reader.bodyStart(), "BODYBYTES");
    EXPECT_EQ(reader.header(), kResponse.substr(0, kResponse.size() - 9));
  }
  // One byte at a time.
  HttpHeaderReader reader;
  for (char c : kResponse) reader.feed(std::string_view(&c, 1));
  ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
  EXPECT_EQ(reader.bodyStart(), "");  // bytes after done are not kept
}

TEST(HttpHeaderReader, SkipsBytesBeforeTheStatusLine) {
  HttpHeaderReader reader;
  reader.feed("garbage\r\n\r\nHTTP/1.0 404 Not Found\r\n\r\n");
  ASSERT_EQ(reader.state(), HttpHeaderReader::State::done);
  EXPECT_EQ(parseHttpHeader(reader.header()).status, 404);
}

TEST(HttpHeaderReader, RefusesAnOverlongHeaderAndStaysBounded) {
  const std::string head = "HTTP/1.1 200 OK\r\nX-Filler: ";
  const std::string fill(4097 - head.size() - 4, 'x');
  HttpHeaderReader limit;
  EXPECT_EQ(limit.feed(head + fill + "\r\n\r\nbody"), HttpHeaderReader::State::done);
  EXPECT_EQ(limit.header().size(), 4097u);
  HttpHeaderReader over;
  EXPECT_EQ(over.feed(head + fill + "x\r\n\r\n"), HttpHeaderReader::State::tooLong);
  // Never terminated, with or without a status line: refused once it cannot fit.
  const std::string line = "X-Filler: " + std::string(90, 'x') + "\r\n";
  for (const std::string& opening : {std::string("HTTP/1.1 200 OK\r\n"), std::string("junk\r\n")}) {
    HttpHeaderReader endless;
    endless.feed(opening);
    for (int i = 0; i < 1000 && endless.state() == HttpHeaderReader::State::needMore; ++i) endless.feed(line);
    EXPECT_EQ(endless.state(), HttpHeaderReader::State::tooLong);
  }
}

TEST(ParseHttpHeader, FieldsOfA200) {
  const HttpResponse r = parseHttpHeader(kResponse.substr(0, kResponse.size() - 9));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.contentLength, 10000);
  EXPECT_EQ(r.cookie.value_or(""), "id=7; path=/");
  EXPECT_EQ(r.disposition.value_or(""), "attachment; filename=\"x.zip\"\r");
  EXPECT_EQ(r.server.value_or(""), "test");
  EXPECT_FALSE(r.location.has_value());
}

struct LengthCase {
  const char* header;
  int64_t contentLength;
  int64_t rangeStart;
};

TEST(ParseHttpHeader, NumbersAreDigitsOnlyByTable) {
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
  EXPECT_EQ(parseHttpHeader("HTTP/1.1 2x0 OK\r\n\r\n").status, 0);
  EXPECT_EQ(parseHttpHeader("HTTP/1.1 206 P\r\nContent-Range: bytes 0-9/10\r\n\r\n").rangeTotal, 10);
}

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
  const char* newReferer;
  const char* cookieLine;
};

TEST(ApplyRedirect, ByTable) {
  const RedirectCase cases[] = {
      {"relative", false, "h", "/dir/file.zip", "other.zip", nullptr, true, "h", "/dir/other.zip", "http://h", ""},
      {"relative in a folder", false, "h", "/dir/file.zip", "sub/o.zip", nullptr, true, "h", "/dir/sub/o.zip",
       "http://h/sub", ""},
      {"from the root", false, "h:81", "/dir/file.zip", "/new/f.zip", nullptr, true, "h:81", "/new/f.zip",
       "http://h:81/new", ""},
      {"absolute", false, "h", "/dir/f.zip", "http://other:8080/x/y.zip", nullptr, true, "other:8080", "/x/y.zip",
       "http://other:8080/x", ""},
      {"absolute through a proxy", true, "h", "http://h/f", "http://o/y.zip", nullptr, true, "o", "http://o/y.zip",
       "http://o", ""},
      {"relative through a proxy", true, "h", "http://h/d/f", "g.zip", nullptr, true, "h", "http://h/d/g.zip",
       "http://h", ""},
      {"cookie to the same host", false, "h", "/f", "g", "id=7; path=/", true, "h", "/g", "http://h",
       "Cookie: id=7\r\n"},
      {"cookie without attributes", false, "h", "/f", "/g", "id=7", true, "h", "/g", "http://h", "Cookie: id=7\r\n"},
      {"cookie not to another host", false, "h", "/f", "http://o/g", "id=7", true, "o", "/g", "http://o", ""},
      {"cookie not to another port", false, "h", "/f", "http://h:81/g", "id=7", true, "h:81", "/g", "http://h:81",
       ""},
      {"ftp", false, "h", "/f", "ftp://o/g", nullptr, false, "", "", "", ""},
      {"https", false, "h", "/f", "https://o/g", nullptr, false, "", "", "", ""},
      {"no host", false, "h", "/f", "http:///g", nullptr, false, "", "", "", ""},
  };
  for (const RedirectCase& c : cases) {
    SCOPED_TRACE(c.note);
    HttpTarget t{c.proxy, c.host, c.target, "old"};
    HttpResponse r;
    r.status = 302;
    r.location = c.location;
    if (c.cookie) r.cookie = c.cookie;
    std::string cookieLine = "stale";
    ASSERT_EQ(applyRedirect(t, r, cookieLine), c.follows);
    if (!c.follows) continue;
    EXPECT_EQ(t.host, c.newHost);
    EXPECT_EQ(t.target, c.newTarget);
    EXPECT_EQ(t.referer, c.newReferer);
    EXPECT_EQ(cookieLine, c.cookieLine);
  }
}

TEST(ApplyRedirect, AnOverlongCookieFails) {
  HttpTarget t{false, "h", "/f", "r"};
  HttpResponse r;
  r.location = "g";
  r.cookie = std::string(4087, 'c');
  std::string line;
  EXPECT_FALSE(applyRedirect(t, r, line));
  r.cookie = std::string(4086, 'c');
  EXPECT_TRUE(applyRedirect(t, r, line));
}

}  // namespace
}  // namespace dl
