#include "downlib/proxy.h"

#include <gtest/gtest.h>

#include "downlib/http_request.h"
#include "downlib/proxy_tunnel.h"
#include "platform/environment.h"

namespace dl {
namespace {

TEST(ParseProxy, HostPortSchemeAndLoginByTable) {
  const struct {
    const char* text;
    bool readable;
    const char* host;
    int port;
    const char* authorization;
  } cases[] = {
      {"proxy.example:3128", true, "proxy.example", 3128, ""},
      {"http://proxy.example:3128", true, "proxy.example", 3128, ""},
      {"HTTP://proxy.example:3128/", true, "proxy.example", 3128, ""},
      {"proxy.example", true, "proxy.example", kDefaultProxyPort, ""},
      {"127.0.0.1:8080", true, "127.0.0.1", 8080, ""},
      {"[::1]:8080", true, "::1", 8080, ""},
      {"http://[::1]", true, "::1", kDefaultProxyPort, ""},
      // "u:p" and "u:p@w" (the '@' escaped) in base64.
      {"http://u:p@proxy:3128", true, "proxy", 3128, "Basic dTpw"},
      {"http://u:p%40w@proxy:3128", true, "proxy", 3128, "Basic dTpwQHc="},
      {"u:p@proxy:3128", true, "proxy", 3128, "Basic dTpw"},
      {"https://proxy:3128", false, "", 0, ""},
      {"socks5://proxy:1080", false, "", 0, ""},
      {"http://proxy:3128/path", false, "", 0, ""},
      {"proxy:0", false, "", 0, ""},
      {"proxy:65536", false, "", 0, ""},
      {"proxy:http", false, "", 0, ""},
      {"[::1:8080", false, "", 0, ""},
      {"::1:8080", false, "", 0, ""},
      {"http://", false, "", 0, ""},
      {"bad host:80", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ProxyServer> p = parseProxy(c.text);
    ASSERT_EQ(p.has_value(), c.readable);
    if (!p) continue;
    EXPECT_EQ(p->host, c.host);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(p->authorization, c.authorization);
  }
}

TEST(ProxyExempts, NamesSuffixesStarAndAddressesWithoutPorts) {
  const struct {
    const char* noProxy;
    const char* host;
    bool exempt;
  } cases[] = {
      {"", "example.com", false},
      {"*", "example.com", true},
      {" * ", "10.0.0.1", true},
      {"example.com", "example.com", true},
      {"example.com", "EXAMPLE.com", true},
      {"example.com", "www.example.com", true},
      {".example.com", "www.example.com", true},
      {".example.com", "example.com", true},
      {"example.com.", "www.example.com", true},
      {"example.com", "www.example.com.", true},
      {"example.com", "nonexample.com", false},
      {"www.example.com", "example.com", false},
      {"other.org, example.com", "a.example.com", true},
      {"other.org example.com", "a.example.com", true},
      {"other.org,,", "example.com", false},
      {"a.com,*", "example.com", false},  // "*" counts only as the whole list
      {"example.com:8080", "example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.1", "127.0.0.2", false},
      {"localhost,127.0.0.1", "localhost", true},
      {"0.0.1", "127.0.0.1", false},  // an address is never a suffix
      {"::1", "::1", true},
      {"[::1]", "::1", true},
      {"::1", "::2", false},
      {"2001:DB8::1", "2001:db8::1", true},
      {"1", "::1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.noProxy) + " / " + c.host);
    EXPECT_EQ(proxyExempts(c.noProxy, c.host), c.exempt);
  }
}

TEST(ChooseProxy, TheTasksProxyElseTheSchemesVariableUnlessExempt) {
  const ProxyEnvironment none;
  const ProxyEnvironment env{"http://envhttp:1", "envhttps:2", "skip.example"};
  const ProxyEnvironment bad{"socks5://x:1", "", ""};
  const struct {
    const char* name;
    const char* task;
    const ProxyEnvironment* environment;
    bool secure;
    const char* host;
    ProxyMode mode;
    const char* proxyHost;
    const char* unreadable;
  } cases[] = {
      {"nothing set", "", &none, false, "h", ProxyMode::direct, "", ""},
      {"task proxy for http", "p:3", &none, false, "h", ProxyMode::absoluteForm, "p", ""},
      {"task proxy for https", "p:3", &none, true, "h", ProxyMode::tunnel, "p", ""},
      {"task proxy beats the environment", "p:3", &env, false, "h", ProxyMode::absoluteForm, "p", ""},
      {"http_proxy for http", "", &env, false, "h", ProxyMode::absoluteForm, "envhttp", ""},
      {"https_proxy for https", "", &env, true, "h", ProxyMode::tunnel, "envhttps", ""},
      {"no_proxy exempts from the environment", "", &env, false, "a.skip.example", ProxyMode::direct, "", ""},
      {"no_proxy exempts from the task's too", "p:3", &env, true, "skip.example", ProxyMode::direct, "", ""},
      {"unreadable task proxy", "ftp://p:3", &env, false, "h", ProxyMode::direct, "", "proxy"},
      {"unreadable environment", "", &bad, false, "h", ProxyMode::direct, "", "http_proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProxyRoute route = chooseProxy(c.task, *c.environment, c.secure, c.host);
    EXPECT_EQ(route.mode, c.mode);
    EXPECT_EQ(route.unreadable, c.unreadable);
    EXPECT_EQ(route.server.host, route.mode == ProxyMode::direct ? "" : c.proxyHost);
  }
}

// Sets proxy variables for one test and puts the old values back.
class ProxyVariables {
 public:
  static constexpr const char* kNames[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "no_proxy",   "NO_PROXY"};
  ProxyVariables() {
    for (const char* name : kNames) {
      saved_.push_back(platform::environmentValue(name).value_or(""));
      platform::setEnvironment(name, "");
    }
  }
  ~ProxyVariables() {
    for (size_t i = 0; i < saved_.size(); ++i) platform::setEnvironment(kNames[i], saved_[i]);
  }

 private:
  std::vector<std::string> saved_;
};

TEST(ReadProxyEnvironment, LowerCaseFirstAndNeverUpperCaseHttpProxy) {
  ProxyVariables scope;
  EXPECT_TRUE(readProxyEnvironment().httpProxy.empty());
  // Where the environment ignores the case of names (Windows), HTTP_PROXY
  // is http_proxy itself and counts, as it does for curl there.
  platform::setEnvironment("MUXBRISK_CASE_PROBE", "set");
  const bool namesTellCase = platform::environmentValue("muxbrisk_case_probe").value_or("") != "set";
  platform::setEnvironment("MUXBRISK_CASE_PROBE", "");
  platform::setEnvironment("HTTP_PROXY", "upper:1");
  platform::setEnvironment("HTTPS_PROXY", "upper:2");
  platform::setEnvironment("NO_PROXY", "upper.example");
  ProxyEnvironment e = readProxyEnvironment();
  EXPECT_EQ(e.httpProxy, namesTellCase ? "" : "upper:1");
  EXPECT_EQ(e.httpsProxy, "upper:2");
  EXPECT_EQ(e.noProxy, "upper.example");
  platform::setEnvironment("http_proxy", "lower:1");
  platform::setEnvironment("https_proxy", "lower:2");
  platform::setEnvironment("no_proxy", "lower.example");
  e = readProxyEnvironment();
  EXPECT_EQ(e.httpProxy, "lower:1");
  EXPECT_EQ(e.httpsProxy, "lower:2");
  EXPECT_EQ(e.noProxy, "lower.example");
}

TEST(TunnelRequest, ByteForByteWithAndWithoutALogin) {
  EXPECT_EQ(tunnelRequest("example.com:443", ""),
            "CONNECT example.com:443 HTTP/1.1\r\n"
            "Host: example.com:443\r\n"
            "User-Agent: " + userAgent() + "\r\n"
            "Proxy-Connection: Keep-Alive\r\n\r\n");
  const std::string withLogin = tunnelRequest("[::1]:8443", "Basic dTpw");
  EXPECT_EQ(withLogin.rfind("CONNECT [::1]:8443 HTTP/1.1\r\nHost: [::1]:8443\r\n", 0), 0u) << withLogin;
  EXPECT_NE(withLogin.find("\r\nProxy-Authorization: Basic dTpw\r\n"), std::string::npos) << withLogin;
}

TEST(ReadStatusLine, StatusAndReason) {
  const struct {
    const char* header;
    int status;
    const char* reason;
  } cases[] = {
      {"HTTP/1.1 200 Connection established\r\n\r\n", 200, "Connection established"},
      {"HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", 407,
       "Proxy Authentication Required"},
      {"HTTP/1.1 403\r\n\r\n", 403, ""},
      {"HTTP/1.1 2000 OK\r\n\r\n", 0, ""},
      {"HTTP/1.1 2x0 OK\r\n\r\n", 0, ""},
      {"HTTP/1.1\r\n\r\n", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const StatusLine line = readStatusLine(c.header);
    EXPECT_EQ(line.status, c.status);
    EXPECT_EQ(line.reason, c.reason);
  }
}

}  // namespace
}  // namespace dl
