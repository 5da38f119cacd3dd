/*
 * Table tests for the address parser and the Location resolver. Each parsed case also checks the
 * Host line, and that absoluteUrl is the scheme, that line and the target joined. The refused rows
 * list only the URL and false; they cover bad schemes, missing hosts, bad ports, bad brackets, and
 * blanks or non-ASCII bytes in a host.
 */
#include "platform/page_address.h"

#include <gtest/gtest.h>

namespace {

TEST(PageAddress, TakesApartHttpAndHttpsAddressesByTable) {
  struct Case {
    const char* url;
    bool readable;
    bool secure;
    const char* host;
    const char* name;
    int port;
    const char* target;
    const char* hostLine;
  };
  // Rows for refused URLs leave the remaining fields zero, since the loop stops before reading
  // them.
  const Case cases[] = {
      {"http://example.com/ffmpeg/version.txt", true, false, "example.com", "example.com", 80,
       "/ffmpeg/version.txt", "example.com"},
      {"HTTPS://Example.com:8443/a?b=1#frag", true, true, "Example.com", "Example.com", 8443, "/a?b=1",
       "Example.com:8443"},
      {"http://127.0.0.1:8080", true, false, "127.0.0.1", "127.0.0.1", 8080, "/", "127.0.0.1:8080"},
      {"http://h?x=1", true, false, "h", "h", 80, "/?x=1", "h"},
      {"http://h:80/x", true, false, "h", "h", 80, "/x", "h"},
      {"https://h:443/x", true, true, "h", "h", 443, "/x", "h"},
      {"http://h:/x", true, false, "h", "h", 80, "/x", "h"},
      {"http://[::1]:8080/x", true, false, "[::1]", "::1", 8080, "/x", "[::1]:8080"},
      {"https://[2001:db8::1]/x", true, true, "[2001:db8::1]", "2001:db8::1", 443, "/x", "[2001:db8::1]"},
      // A login is never sent; a blank or a byte of a character in the path
      // is escaped, an escape already made is left alone.
      {"http://user:pw@h/x", true, false, "h", "h", 80, "/x", "h"},
      {"http://h/a b/\xe7\x89\x88.txt?q=%20", true, false, "h", "h", 80, "/a%20b/%E7%89%88.txt?q=%20", "h"},
      {"http://h/a\r\nX-Evil: 1", true, false, "h", "h", 80, "/a%0D%0AX-Evil:%201", "h"},
      {"ftp://h/x", false},
      {"not a url", false},
      {"http:///nohost", false},
      {"http://:80/x", false},
      {"http://h:0/x", false},
      {"http://h:65536/x", false},
      {"http://h:8o/x", false},
      {"http://[::1/x", false},
      {"http://[h]/x", false},
      {"http://[::1]8080/x", false},
      {"http://a b/x", false},
      {"http://a\r\nb/x", false},
      {"http://\xe7\x89\x88.cn/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto a = platform::parsePageAddress(c.url);
    // ASSERT stops this row at once, so a wrong refusal never reads fields through an empty
    // optional.
    ASSERT_EQ(a.has_value(), c.readable);
    if (!a) continue;
    EXPECT_EQ(a->secure, c.secure);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->name, c.name);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->target, c.target);
    EXPECT_EQ(platform::hostHeader(*a), c.hostLine);
    // The expected absolute URL is rebuilt from the row's own fields, which ties absoluteUrl to
    // hostHeader and target.
    EXPECT_EQ(platform::absoluteUrl(*a),
              std::string(c.secure ? "https://" : "http://") + c.hostLine + c.target);
  }
}

TEST(PageAddress, ResolvesALocationAgainstTheAddressThatSentIt) {
  struct Case {
    const char* base;
    const char* location;
    const char* resolved;
  };
  // Each base is parsed first, so a base port equal to the scheme's own (h:443) vanishes from the
  // result.
  const Case cases[] = {
      {"http://h:8080/old", "ffmpeg/version.txt", "http://h:8080/ffmpeg/version.txt"},
      {"http://h/a/b/c?q=1", "d", "http://h/a/b/d"},
      {"http://h/a/b/c", "../d", "http://h/a/d"},
      {"http://h/a/b/c", "../../../../d", "http://h/d"},
      {"http://h/a/b/c", "./d/./e", "http://h/a/b/d/e"},
      {"http://h/a/b/c", "..", "http://h/a/"},
      {"http://h/a/b/c", ".", "http://h/a/b/"},
      {"http://h/a/b/c", "/x/../y?z=1#frag", "http://h/y?z=1"},
      {"http://h/a/b?old", "?new", "http://h/a/b?new"},
      {"https://h/a", "//other:81/p", "https://other:81/p"},
      {"http://h/a", "https://s/p", "https://s/p"},
      {"http://h/a", "HTTP://s/p", "HTTP://s/p"},
      {"http://h/a", "ftp://s/p", "ftp://s/p"},
      {"http://[::1]:8080/a/b", "c", "http://[::1]:8080/a/c"},
      {"https://h:443/a/b", "c?d=e/f", "https://h/a/c?d=e/f"},
      {"http://h/a/b", "", "http://h/a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.location);
    const auto base = platform::parsePageAddress(c.base);
    // A base that fails to parse ends this row before resolveLocation is called.
    ASSERT_TRUE(base);
    EXPECT_EQ(platform::resolveLocation(*base, c.location), c.resolved);
  }
}

}  // namespace
