#include "downlib/url.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace dl {
namespace {

struct UrlCase {
  const char* url;
  bool recognized;
  Protocol protocol;
  int port;
  const char* hostPart;
  const char* path;
  bool secure = false;
};

constexpr UrlCase kUrlCases[] = {
    {"http://example.com/a.zip", true, Protocol::http, 80, "example.com", "/a.zip"},
    {"HTTP://HOST/x", true, Protocol::http, 80, "HOST", "/x"},
    {"http://127.0.0.1:8080/dir/f", true, Protocol::http, 8080, "127.0.0.1:8080", "/dir/f"},
    {"ftp://server/pub/f.txt", true, Protocol::ftp, 21, "server", "/pub/f.txt"},
    {"ftp://user:pw@server:2121/f", true, Protocol::ftp, 2121, "user:pw@server:2121", "/f"},
    {"ftp://user:pw@server/f", true, Protocol::ftp, 21, "user:pw@server", "/f"},
    {"mms://media/clip.asf", true, Protocol::mms, 1755, "media", "/clip.asf"},
    {"mmst://media/clip.asf", true, Protocol::mms, 1755, "media", "/clip.asf"},
    {"MMS://media/clip.asf", true, Protocol::mms, 1755, "media", "/clip.asf"},
    {"rtsp://stream/live.rm", true, Protocol::rtsp, 554, "stream", "/live.rm"},
    // The sums decide, not the letters: a rearranged scheme still passes.
    {"htpt://host/x", true, Protocol::http, 80, "host", "/x"},
    // A failed test falls through to the next candidate: "h" then "ftp" sum.
    {"hftp://host/x", false, Protocol::http, 0, "", ""},
    {"http://host", false, Protocol::http, 0, "", ""},
    {"http:///path", false, Protocol::http, 0, "", ""},
    // The secure scheme is told exactly, never by the sums, and plain
    // addresses stay plain.
    {"https://host/x", true, Protocol::http, 443, "host", "/x", true},
    {"HTTPS://Host:8443/d/f", true, Protocol::http, 8443, "Host:8443", "/d/f", true},
    {"https://user:pw@host/f", true, Protocol::http, 443, "user:pw@host", "/f", true},
    {"http://secure.example/https://x", true, Protocol::http, 80, "secure.example", "/https://x"},
    {"htpts://host/x", false, Protocol::http, 0, "", ""},
    {"https:/host/x", false, Protocol::http, 0, "", ""},
    {"https://", false, Protocol::http, 0, "", ""},
    {"gopher://host/x", false, Protocol::http, 0, "", ""},
    {"http://host:99999/x", false, Protocol::http, 0, "", ""},
    {"http://host:8o/x", false, Protocol::http, 0, "", ""},
    {"", false, Protocol::http, 0, "", ""},
    {"h", false, Protocol::http, 0, "", ""},
    // IPv6 addresses in brackets, with or without a port and a login.
    {"http://[::1]:8080/f.zip", true, Protocol::http, 8080, "[::1]:8080", "/f.zip"},
    {"http://[::1]/f.zip", true, Protocol::http, 80, "[::1]", "/f.zip"},
    {"http://[2001:db8::7]:81/d/", true, Protocol::http, 81, "[2001:db8::7]:81", "/d/"},
    {"http://[::ffff:127.0.0.1]:82/x", true, Protocol::http, 82, "[::ffff:127.0.0.1]:82", "/x"},
    {"ftp://u:p@[::1]:2121/f", true, Protocol::ftp, 2121, "u:p@[::1]:2121", "/f"},
    {"ftp://[fe80::1]/f", true, Protocol::ftp, 21, "[fe80::1]", "/f"},
    {"mms://[::1]/clip.asf", true, Protocol::mms, 1755, "[::1]", "/clip.asf"},
    {"http://[::1/x", false, Protocol::http, 0, "", ""},
    {"http://[::1]x/y", false, Protocol::http, 0, "", ""},
    {"http://[::1]:/y", false, Protocol::http, 0, "", ""},
    {"http://[::1]:70000/y", false, Protocol::http, 0, "", ""},
    {"http://[example.com]/y", false, Protocol::http, 0, "", ""},
    {"http://[]/y", false, Protocol::http, 0, "", ""},
    {"http://::1/y", false, Protocol::http, 0, "", ""},
    {"http://::1:8080/y", false, Protocol::http, 0, "", ""},
    // A host name of letters, digits, '-', '.' and '_' only; no control
    // byte or blank anywhere in the address.
    {"https://a-b.c_d.example9/x", true, Protocol::http, 443, "a-b.c_d.example9", "/x", true},
    {"https://localhost%00.other.test/x", false, Protocol::http, 0, "", ""},
    {"https://local host/x", false, Protocol::http, 0, "", ""},
    {"https://host\x7f/x", false, Protocol::http, 0, "", ""},
    {"https://ho\xD6\xD0st/x", false, Protocol::http, 0, "", ""},
    {"https://ho!st/x", false, Protocol::http, 0, "", ""},
    {"https://ho*st/x", false, Protocol::http, 0, "", ""},
    {"http://host/a b.zip", false, Protocol::http, 0, "", ""},
    {"http://host/a\tb.zip", false, Protocol::http, 0, "", ""},
    {"ftp://us er:pw@host/f", false, Protocol::ftp, 0, "", ""},
    {" http://host/x", false, Protocol::http, 0, "", ""},
    {"http://host/x ", false, Protocol::http, 0, "", ""},
    {"ftp://u:p\x01@host/f", false, Protocol::ftp, 0, "", ""},
};

// Bytes that no address may hold, as a C string cannot carry the NUL.
TEST(RecognizeUrl, RefusesANulOrControlByteAnywhere) {
  for (const char* host : {"localhost", "127.0.0.1", "[::1]"}) {
    for (const std::string_view tail : {std::string_view("\0.other.test", 12), std::string_view("\r", 1),
                                        std::string_view("\n.x", 3), std::string_view("\x1f", 1)}) {
      const std::string inHost = "https://" + std::string(host) + std::string(tail) + "/f";
      const std::string inPath = "https://" + std::string(host) + "/f" + std::string(tail);
      SCOPED_TRACE(inHost);
      EXPECT_FALSE(recognizeUrl(inHost).has_value());
      EXPECT_FALSE(recognizeUrl(inPath).has_value());
      EXPECT_FALSE(splitHostPort(std::string(host) + std::string(tail)).has_value());
    }
    EXPECT_TRUE(recognizeUrl("https://" + std::string(host) + "/f").has_value());
  }
}

TEST(RecognizeUrl, SchemeHostPortAndPathByTable) {
  for (const UrlCase& c : kUrlCases) {
    SCOPED_TRACE(c.url);
    const std::optional<UrlParts> parts = recognizeUrl(c.url);
    ASSERT_EQ(parts.has_value(), c.recognized);
    if (!parts) continue;
    EXPECT_EQ(parts->protocol, c.protocol);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->hostPart, c.hostPart);
    EXPECT_EQ(parts->path, c.path);
    EXPECT_EQ(parts->secure, c.secure);
  }
}

TEST(RecognizeUrl, SchemeFallsThroughToTheNextCandidate) {
  // 'h' followed by five characters whose codes sum like "tp://" of ftp.
  const std::optional<UrlParts> parts = recognizeUrl("htp://ahost/x");
  // "tp://" sums to 116+112+58+47+47 = 380: recognised as FTP from 'h'.
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->protocol, Protocol::ftp);
}

TEST(HostName, DropsUserPortAndBrackets) {
  const struct {
    const char* hostPart;
    const char* host;
    int port;
  } cases[] = {
      {"user:pw@server:2121", "server", 2121},
      {"example.com:80", "example.com", 80},
      {"example.com", "example.com", 0},
      {"[::1]:8080", "::1", 8080},
      {"u:p@[::1]", "::1", 0},
      {"u:p@[2001:db8::1]:21", "2001:db8::1", 21},
      {"[::1", "", -1},
      {"[not-an-address]:80", "", -1},
      {"host:0", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostPart);
    EXPECT_EQ(hostName(c.hostPart), c.host);
    const std::optional<HostAndPort> split = splitHostPort(c.hostPart);
    ASSERT_EQ(split.has_value(), c.port >= 0);
    if (split) {
      EXPECT_EQ(split->port, c.port);
    }
  }
}

TEST(AddressForLog, MasksThePasswordAndNothingElse) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {
      {"http://u:p%40ss@h/f?a=b:c@d", "http://u:******@h/f?a=b:c@d"},
      {"ftp://user:secret@[::1]:21/x", "ftp://user:******@[::1]:21/x"},
      {"//u:p@h/x", "//u:******@h/x"},
      {"https://u@h/f", "https://u@h/f"},
      {"http://h:8080/f@x", "http://h:8080/f@x"},
      {"/just/a/path", "/just/a/path"},
  };
  for (const auto& c : cases) EXPECT_EQ(addressForLog(c.url), c.shown) << c.url;
}

TEST(HostForUrl, BracketsOnlyAnIpv6Address) {
  EXPECT_EQ(hostForUrl("::1"), "[::1]");
  EXPECT_EQ(hostForUrl("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(hostForUrl("example.com"), "example.com");
}

TEST(DecodeUrlPath, EscapesAndPlusSigns) {
  EXPECT_EQ(decodeUrlPath("a%20b+c.zip"), "a b c.zip");
  EXPECT_EQ(decodeUrlPath("%e4%b8%ad"), "\xe4\xb8\xad");
  EXPECT_EQ(decodeUrlPath("100%"), "100%");
  EXPECT_EQ(decodeUrlPath("%zz%4"), "%zz%4");
}

TEST(Url, TheLoginOfAnAddressIsPercentDecodedWithoutReadingPlusAsABlank) {
  const struct {
    const char* hostPart;
    bool present;
    const char* user;
    const char* password;
  } cases[] = {
      {"host", false, "", ""},
      {"t4:p%40ss%3Aw@host", true, "t4", "p@ss:w"},
      {"a%20b:c+d@host:21", true, "a b", "c+d"},
      {"alice@host", true, "alice", ""},
      {"bob:pa:ss@word@host", true, "bob", "pa:ss@word"},
      {"u:100%@host", true, "u", "100%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hostPart);
    const UrlLogin login = urlLogin(c.hostPart);
    EXPECT_EQ(login.present, c.present);
    EXPECT_EQ(login.user, c.user);
    EXPECT_EQ(login.password, c.password);
  }
}

}  // namespace
}  // namespace dl

namespace dl {
namespace {

// RFC 3986 section 5.4: its own examples against its own base, the normal
// ones and the abnormal ones (the strict reading of "http:g").
TEST(ResolveReference, TheExamplesOfRfc3986) {
  constexpr std::string_view kBase = "http://a/b/c/d;p?q";
  const std::pair<std::string_view, std::string_view> cases[] = {
      // Normal examples.
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& [reference, expected] : cases) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(resolveReference(kBase, reference), expected);
  }
}

// What a redirect meets besides: a base with a fragment or without a path,
// and absolute locations whose dot segments go too.
TEST(ResolveReference, BaseFragmentAndEmptyPath) {
  const struct {
    std::string_view base, reference, expected;
  } cases[] = {
      {"http://h/d/f#top", "g", "http://h/d/g"},
      {"http://h/d/f#top", "", "http://h/d/f"},
      {"http://h", "g", "http://h/g"},
      {"http://h", "?q", "http://h?q"},
      {"https://h:8443/a/b", "//o/x", "https://o/x"},
      {"http://h/a/b", "HTTPS://o/./x/../y", "HTTPS://o/y"},
      {"http://[::1]:81/a/b", "../c", "http://[::1]:81/c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + std::string(c.reference));
    EXPECT_EQ(resolveReference(c.base, c.reference), c.expected);
  }
}

}  // namespace
}  // namespace dl
