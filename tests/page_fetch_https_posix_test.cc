// https:// on Linux: the page fetch's own client over the TLS stream, against
// the nginx peer's TLS servers (certificates of a CA made when the fixture
// starts), directly, after a redirect from http, and through a proxy's
// CONNECT tunnel. The suite's CA is the only trusted root (SSL_CERT_FILE, set
// before the first handshake of the process).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "inet/page_fetch.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/page_server.h"

namespace {

constexpr char kNote[] = "1.1";

// The peer with its TLS servers and a small page on them; the test fails
// when they are missing.
std::optional<testsupport::NginxPeer> tlsPeer() {
  auto peer = testsupport::nginxPeer();
  if (!peer || peer->tlsPort("good") == 0) return std::nullopt;
  // The cases run at once in processes of their own: each writes the page
  // beside it and renames it into place, so that nginx never serves one
  // that another case has just emptied.
  const std::string page = peer->servedFile("page-fetch-note.txt");
  const std::string fresh = page + "." + std::to_string(::getpid());
  std::ofstream(fresh, std::ios::binary) << kNote;
  std::filesystem::rename(fresh, page);
  ::setenv("SSL_CERT_FILE", peer->caFile().c_str(), 1);
  ::unsetenv("SSL_CERT_DIR");
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  ::unsetenv("HTTPS_PROXY");
  return peer;
}

struct Case {
  const char* name;
  const char* server;  // one of the peer's TLS servers
  const char* host;    // as the address names it
  bool throughProxy;   // https_proxy names a CONNECT proxy
  bool received;       // the page arrives (else: an empty result)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PageFetchHttps : public ::testing::TestWithParam<Case> {};

// A good certificate gives the page; any other gives nothing, through a
// tunnel as well as directly.
TEST_P(PageFetchHttps, ReceivesThePageOnlyFromACertificateThatPassesTheCheck) {
  const Case& c = GetParam();
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  testsupport::ForwardingProxy proxy;
  if (c.throughProxy)
    ::setenv("https_proxy", ("http://" + proxy.hostAndPort()).c_str(), 1);
  else
    ::unsetenv("https_proxy");
  EXPECT_EQ(inet::httpReadFile(peer->httpsUrl(c.server, c.host, "/page-fetch-note.txt")),
            c.received ? kNote : "");
  const auto lines = proxy.requestLines();
  if (c.throughProxy) {
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "CONNECT " + std::string(c.host) + ":" + std::to_string(peer->tlsPort(c.server)) +
                            " HTTP/1.1");
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Https, PageFetchHttps,
    ::testing::Values(Case{"GoodByAddress", "good", "127.0.0.1", false, true},
                      Case{"GoodByName", "good", "localhost", false, true},
                      Case{"WrongHostName", "wronghost", "127.0.0.1", false, false},
                      Case{"Expired", "expired", "127.0.0.1", false, false},
                      Case{"SelfSigned", "selfsigned", "127.0.0.1", false, false},
                      Case{"GoodThroughATunnel", "good", "127.0.0.1", true, true},
                      Case{"WrongHostNameThroughATunnel", "wronghost", "127.0.0.1", true, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A redirect from http:// to https:// is followed into TLS.
TEST(PageFetchHttpsRedirect, FollowsFromHttpToHttps) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  ::unsetenv("https_proxy");
  ::unsetenv("http_proxy");
  testsupport::PageServer server;
  testsupport::Answer moved;
  moved.status = "302 Found";
  moved.headers = "Location: " + peer->httpsUrl("good", "127.0.0.1", "/page-fetch-note.txt") + "\r\n";
  moved.body = "moved";
  server.answer("/ffmpeg/version.txt", moved);
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt")), kNote);
}

// A proxy that refuses the tunnel gives nothing; the fetch never goes direct
// instead.
TEST(PageFetchHttpsRedirect, AProxyThatRefusesTheTunnelGivesNothing) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  testsupport::ForwardingProxy proxy({.refuseWith = "403 Forbidden"});
  ::setenv("https_proxy", ("http://" + proxy.hostAndPort()).c_str(), 1);
  EXPECT_EQ(inet::httpReadFile(peer->httpsUrl("good", "127.0.0.1", "/page-fetch-note.txt")), "");
  ::unsetenv("https_proxy");
  EXPECT_EQ(proxy.requestLines().size(), 1u);
}

}  // namespace
