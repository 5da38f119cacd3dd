// https: the nginx peer's TLS servers with certificates of a CA made when the
// fixture starts (good, another host's, expired, self-signed, from a forged
// root, and one per case of tests/support/tls_name_cases.txt), a server of
// our own that closes during the handshake, and redirects between http and
// https.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/cli_process.h"
#include "downlib/log_text.h"
#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "platform/stream.h"
#include "platform/tls.h"
#include "tests/support/forwarding_proxy.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/nginx_peer.h"
#include "platform/files.h"
#include "text/ascii.h"

namespace dltest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNotTrusted = "self-signed certificate / issuer not trusted";

// The peer, with its TLS servers; the test fails when they are missing.
std::optional<testsupport::NginxPeer> tlsPeer() {
  auto peer = testsupport::nginxPeer();
  if (peer && peer->tlsPort("good") == 0) peer.reset();
  return peer;
}

int linesWith(const DownloadRun& run, std::string_view text, int level) {
  int n = 0;
  for (const auto& line : run.log) n += line.level == level && line.text == text;
  return n;
}

struct CertificateCase {
  const char* name;
  const char* server;  // one of nginx_peer.sh's TLS servers
  const char* host;    // as the address names it
  bool trustCa;        // the suite's CA given as an extra root
  const char* reason;  // the level-3 reason of the failure; nullptr: complete
};

void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }

class HttpsCertificateTest : public ::testing::TestWithParam<CertificateCase> {};

// A good certificate gives the file byte for byte over several connections;
// any other fails once, with its reason, without retries and without plain
// http.
TEST_P(HttpsCertificateTest, CompleteOrRefusedWithItsReason) {
  const CertificateCase& c = GetParam();
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  ASSERT_GT(source.size(), 0u);
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = peer->httpsUrl(c.server, c.host, "/pattern-3m.bin"),
                                       .directory = dir.path(),
                                       .connections = 5,
                                       .retries = 3,
                                       .caCertificateFile = c.trustCa ? peer->caFile() : std::string(),
                                       .allowed = 30s});
  expectWholeOrFailed(run, dir.path() / "pattern-3m.bin", source);
  if (!c.reason) {
    EXPECT_TRUE(run.complete) << run.logText();
    EXPECT_EQ(run.totalSize, static_cast<int64_t>(source.size()));
    return;
  }
  EXPECT_FALSE(run.complete);
  EXPECT_EQ(linesWith(run, c.reason, 3), 1) << "refused once, not retried\n" << run.logText();
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.back().text, c.reason) << "the reason is the last line\n" << run.logText();
  EXPECT_EQ(run.totalSize, -1) << "no byte of the answer may be taken in the clear";
}

INSTANTIATE_TEST_SUITE_P(
    Https, HttpsCertificateTest,
    ::testing::Values(CertificateCase{"GoodByAddress", "good", "127.0.0.1", true, nullptr},
                      CertificateCase{"GoodByName", "good", "localhost", true, nullptr},
                      CertificateCase{"GoodWithoutTheCa", "good", "127.0.0.1", false, kNotTrusted},
                      CertificateCase{"WrongHostName", "wronghost", "127.0.0.1", true,
                                      "certificate is for another host name"},
                      CertificateCase{"WrongHostNameByName", "wronghost", "localhost", true,
                                      "certificate is for another host name"},
                      CertificateCase{"Expired", "expired", "127.0.0.1", true, "certificate has expired"},
                      CertificateCase{"SelfSigned", "selfsigned", "127.0.0.1", true, kNotTrusted},
                      // Its root copies the given CA's subject and serial,
                      // not its key.
                      CertificateCase{"ForgedRoot", "forgedroot", "127.0.0.1", true, kNotTrusted}),
    [](const auto& info) { return std::string(info.param.name); });

// A name case of tls_name_cases.txt.
struct NameCase {
  std::string name;
  std::string host;  // with its \xNN bytes
  bool accepted;
};

// "\xNN" as the byte NN; the rest as it is.
std::string withEscapedBytes(const std::string& written) {
  std::string out;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written.compare(i, 2, "\\x") == 0 && i + 3 < written.size() && text::hexValue(written[i + 2]) >= 0 &&
        text::hexValue(written[i + 3]) >= 0) {
      out += static_cast<char>(text::hexValue(written[i + 2]) * 16 + text::hexValue(written[i + 3]));
      i += 3;
    } else {
      out += written[i];
    }
  }
  return out;
}

std::vector<NameCase> nameCases(const testsupport::NginxPeer& peer) {
  std::vector<NameCase> cases;
  std::ifstream in(peer.dir + "/tls/name-cases.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, cn, san, host, accepted;
    if (line.empty() || line[0] == '#' || !(fields >> name >> cn >> san >> host >> accepted)) continue;
    cases.push_back({name, withEscapedBytes(host), accepted == "yes"});
  }
  return cases;
}

// Each case's server is shaken hands with as the case's host, trusting the
// suite's CA: the same names pass on both backends, the others are refused
// as another host's.
TEST(Https, CertificateNamesOfTheCaseTable) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string ca = readWhole(peer->caFile());
  const std::vector<NameCase> cases = nameCases(*peer);
  ASSERT_GE(cases.size(), 10u) << "the name cases of " << peer->dir;
  const platform::StopCheck never = [] { return false; };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t port = peer->tlsPort("name-" + c.name);
    ASSERT_NE(port, 0);
    auto tcp = std::make_unique<platform::TcpStream>();
    ASSERT_EQ(tcp->socket().connect("127.0.0.1", port, 10000, never), platform::kSocketOk);
    platform::TlsStream tls(std::move(tcp));
    const platform::TlsHandshake shake = tls.handshake(c.host, ca, 10000, never);
    if (c.accepted) {
      EXPECT_EQ(shake.result, platform::TlsHandshakeResult::ok) << shake.reason;
    } else {
      EXPECT_EQ(shake.result, platform::TlsHandshakeResult::certificateRefused) << shake.reason;
      EXPECT_EQ(shake.reason, "certificate is for another host name");
    }
  }
}

// Whether the backend's TLS resumes sessions here: OpenSSL does; Wine's
// SChannel (GnuTLS underneath) resumes none, as nginx's log shows, so the
// Windows build checks only that the handshakes say what the server saw.
#ifdef _WIN32
constexpr bool kResumesSessions = false;
#else
constexpr bool kResumesSessions = true;
#endif

// The lines of nginx's log of requests to its TLS servers.
std::vector<std::string> tlsAccessLines(const testsupport::NginxPeer& peer) {
  std::vector<std::string> lines;
  std::ifstream in(peer.dir + "/tls-access.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The connections of a TLS server that carried requests for `uri`, as
// nginx logged them after its first `skipped` lines: for each, whether it
// resumed a TLS session.
std::map<long, bool> resumedConnections(const testsupport::NginxPeer& peer, uint16_t port, const std::string& uri,
                                        size_t skipped) {
  std::map<long, bool> connections;
  const std::vector<std::string> lines = tlsAccessLines(peer);
  for (size_t i = skipped; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    std::istringstream fields(line);
    long loggedPort = 0, connection = 0;
    std::string reused, loggedUri;
    if (fields >> loggedPort >> connection >> reused >> loggedUri && loggedPort == port && loggedUri == uri) {
      connections[connection] = reused == "r";
    }
  }
  return connections;
}

// A download over five connections: the first handshake with the server is
// a full one, every later one resumes; the log, the process's counts and
// nginx all say the same.
TEST(Https, LaterConnectionsResumeTheTlsSession) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  const std::string uri = "/limited/pattern-3m.bin";
  const platform::TlsHandshakeCounts before = platform::tlsHandshakeCounts();
  const size_t loggedBefore = tlsAccessLines(*peer).size();
  TestDirectory dir;
  // At 1 MiB/s per connection, all five take part.
  const DownloadRun run = runDownload({.url = peer->httpsUrl("good", "127.0.0.1", uri),
                                       .directory = dir.path(),
                                       .connections = 5,
                                       .caCertificateFile = peer->caFile(),
                                       .allowed = 30s});
  expectWholeOrFailed(run, dir.path() / "pattern-3m.bin", source);
  ASSERT_TRUE(run.complete) << run.logText();
  const std::string full = dl::format(dl::kLogTlsFull, "127.0.0.1");
  const std::string resumed = dl::format(dl::kLogTlsResumed, "127.0.0.1");
  std::vector<bool> handshakes;  // resumed or not, in order
  for (const auto& line : run.log) {
    if (line.text == full || line.text == resumed) handshakes.push_back(line.text == resumed);
  }
  ASSERT_GE(handshakes.size(), 5u) << run.logText();
  // (Unless an earlier test of this process left a session to resume.)
  if (before.full + before.resumed == 0) {
    EXPECT_FALSE(handshakes[0]) << run.logText();
  }
  for (size_t i = 1; i < handshakes.size(); ++i) {
    EXPECT_EQ(handshakes[i], kResumesSessions) << "handshake " << i << "\n" << run.logText();
  }
  const auto resumedCount = static_cast<uint64_t>(std::count(handshakes.begin(), handshakes.end(), true));
  const platform::TlsHandshakeCounts after = platform::tlsHandshakeCounts();
  EXPECT_EQ(after.resumed - before.resumed, resumedCount);
  EXPECT_EQ(after.full - before.full, handshakes.size() - resumedCount);
  // The server's side: one connection per handshake, resumed the same way.
  const std::map<long, bool> served = resumedConnections(*peer, peer->tlsPort("good"), uri, loggedBefore);
  EXPECT_EQ(served.size(), handshakes.size());
  EXPECT_EQ(static_cast<uint64_t>(std::count_if(served.begin(), served.end(), [](const auto& c) { return c.second; })),
            resumedCount);
}

// Downloads that share a pool of kept connections, one connection each:
// the first shakes hands, the next ones of the same server (address, port
// and roots) go over its connection without a handshake; another host name
// for the same server is another origin, with a connection of its own.
TEST(Https, DownloadsSharingAPoolGoOverOneConnectionToTheSameServer) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-100000.bin"));
  const std::string uri = "/pattern-100000.bin?pool=" +
                          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  const size_t loggedBefore = tlsAccessLines(*peer).size();
  const auto pool = std::make_shared<dl::ConnectionPool>();
  const struct {
    const char* host;
    int handshakes;  // the run's own
  } runs[] = {{"127.0.0.1", 1}, {"127.0.0.1", 0}, {"localhost", 1}, {"127.0.0.1", 0}, {"localhost", 0}};
  for (const auto& r : runs) {
    SCOPED_TRACE(r.host);
    TestDirectory dir;
    const DownloadRun run = runDownload({.url = peer->httpsUrl("good", r.host, uri),
                                         .directory = dir.path(),
                                         .caCertificateFile = peer->caFile(),
                                         .allowed = 30s,
                                         .pool = pool});
    expectWholeOrFailed(run, dir.path() / "pattern-100000.bin", source);
    EXPECT_TRUE(run.complete) << run.logText();
    const int handshakes = static_cast<int>(std::count_if(run.log.begin(), run.log.end(), [&](const auto& line) {
      return line.text == dl::format(dl::kLogTlsFull, r.host) || line.text == dl::format(dl::kLogTlsResumed, r.host);
    }));
    EXPECT_EQ(handshakes, r.handshakes) << run.logText();
  }
  // nginx saw the five requests on two connections: one per host name.
  // (It logs a request as its answer ends, which may be a moment after the
  // client has the last byte.)
  const auto logged = [&] {
    const std::vector<std::string> lines = tlsAccessLines(*peer);
    return std::count_if(lines.begin() + static_cast<std::ptrdiff_t>(std::min(loggedBefore, lines.size())), lines.end(),
                         [&](const std::string& line) { return line.find(uri) != std::string::npos; });
  };
  for (const auto last = std::chrono::steady_clock::now() + 10s; logged() < 5 && std::chrono::steady_clock::now() < last;) {
    std::this_thread::sleep_for(20ms);
  }
  const std::map<long, bool> served = resumedConnections(*peer, peer->tlsPort("good"), uri, loggedBefore);
  EXPECT_EQ(served.size(), 2u);
  EXPECT_EQ(pool->idleCount(), 2u);
}

// A session is resumed only for the same host name, port and extra roots:
// after one connection to the good server by its address with the suite's
// CA, another by its name or with no CA given shakes hands in full and is
// checked in full (without the CA, refused), and so is one not given the
// port.
TEST(Https, ASessionIsResumedOnlyForTheSameHostPortAndRoots) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string ca = readWhole(peer->caFile());
  const uint16_t port = peer->tlsPort("good");
  const platform::StopCheck never = [] { return false; };
  // A whole request and answer, so that a session sent after the handshake
  // (TLS 1.3) arrives.
  const auto shakeAndFetch = [&](const std::string& host, const std::string& roots, int sessionPort) {
    auto tcp = std::make_unique<platform::TcpStream>();
    EXPECT_EQ(tcp->socket().connect("127.0.0.1", port, 10000, never), platform::kSocketOk);
    platform::TlsStream tls(std::move(tcp));
    const platform::TlsHandshake shake = tls.handshake(host, roots, 10000, never, sessionPort);
    if (shake.result != platform::TlsHandshakeResult::ok) return shake;
    const std::string request = "GET /pattern-100000.bin HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(tls.send(request, 10000), static_cast<int>(request.size()));
    char buffer[16384];
    size_t received = 0;
    for (int n; (n = tls.receive(buffer, sizeof buffer, 10000, never)) > 0;) received += static_cast<size_t>(n);
    EXPECT_GT(received, 100000u);
    return shake;
  };
  const struct {
    const char* name;
    std::string host;
    std::string roots;
    int sessionPort;
    platform::TlsHandshakeResult result;
    bool resumed;
  } cases[] = {
      {"the same again", "127.0.0.1", ca, port, platform::TlsHandshakeResult::ok, true},
      {"by name", "localhost", ca, port, platform::TlsHandshakeResult::ok, false},
      {"without the CA", "127.0.0.1", "", port, platform::TlsHandshakeResult::certificateRefused, false},
      {"without the port", "127.0.0.1", ca, 0, platform::TlsHandshakeResult::ok, false},
      {"the same once more", "127.0.0.1", ca, port, platform::TlsHandshakeResult::ok, true},
  };
  ASSERT_EQ(shakeAndFetch("127.0.0.1", ca, port).result, platform::TlsHandshakeResult::ok);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::TlsHandshake shake = shakeAndFetch(c.host, c.roots, c.sessionPort);
    EXPECT_EQ(shake.result, c.result) << shake.reason;
    EXPECT_EQ(shake.resumed, c.resumed && kResumesSessions);
    if (c.result != platform::TlsHandshakeResult::ok) {
      EXPECT_EQ(shake.reason, kNotTrusted);
    }
  }
}

// Through a proxy, https goes in a CONNECT tunnel for every connection: the
// proxy sees the server's name and port, never a request in the clear, and
// the certificate is still checked against the address's host.
TEST(Https, ThroughAProxyEveryConnectionTunnelsAndTheCertificateIsChecked) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  for (const char* server : {"good", "wronghost"}) {
    SCOPED_TRACE(server);
    testsupport::ForwardingProxy proxy;
    TestDirectory dir;
    const DownloadRun run = runDownload({.url = peer->httpsUrl(server, "127.0.0.1", "/pattern-3m.bin"),
                                         .directory = dir.path(),
                                         .connections = 5,
                                         .retries = 3,
                                         .proxy = proxy.hostAndPort(),
                                         .caCertificateFile = peer->caFile(),
                                         .allowed = 30s});
    expectWholeOrFailed(run, dir.path() / "pattern-3m.bin", source);
    EXPECT_EQ(run.complete, std::string_view(server) == "good") << run.logText();
    const std::vector<std::string> lines = proxy.requestLines();
    ASSERT_FALSE(lines.empty());
    const std::string connect = "CONNECT 127.0.0.1:" + std::to_string(peer->tlsPort(server)) + " HTTP/1.1";
    for (const std::string& line : lines) EXPECT_EQ(line, connect);
  }
}

// A server that reads the client's hello and closes: a fault of the network
// kind, retried, and said as such.
// A name that the TLS library refuses to check (a NUL inside) fails the
// handshake, rather than leaving only the chain checked: the good server's
// certificate names "localhost" and would otherwise be taken for
// "localhost\0.other.test". The name with a NUL reaches this layer only if
// an address let it through; the layer refuses it on its own.
TEST(Https, AHandshakeWithANameTheLibraryCannotCheckFails) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::optional<std::string> ca = platform::readFile(peer->caFile());
  ASSERT_TRUE(ca);
  const struct {
    std::string host;
    bool ok;
  } cases[] = {{"localhost", true}, {std::string("localhost\0.other.test", 21), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.host));
    auto tcp = std::make_unique<platform::TcpStream>();
    ASSERT_EQ(tcp->socket().connectFirst({"127.0.0.1"}, peer->tlsPort("good"), 5000, [] { return false; }, nullptr,
                                         [](const std::string&, int) {}),
              platform::kSocketOk);
    platform::TlsStream tls(std::move(tcp));
    const platform::TlsHandshake shake = tls.handshake(c.host, *ca, 10000, [] { return false; });
    EXPECT_EQ(shake.result == platform::TlsHandshakeResult::ok, c.ok) << shake.reason;
    if (!c.ok) {
      EXPECT_EQ(shake.result, platform::TlsHandshakeResult::certificateRefused) << shake.reason;
    }
  }
}

TEST(Https, ServerClosingDuringTheHandshakeIsRetriedThenFails) {
  std::atomic<int> connections{0};
  testsupport::LoopbackListener server(0, [&](platform::TcpSocket& s) {
    ++connections;
    char hello[512];
    testsupport::receiveWithin(s, hello, sizeof hello, 3000);
    testsupport::closeGently(s);
  });
  ASSERT_TRUE(server.listening());
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/f.bin",
                                       .directory = dir.path(),
                                       .retries = 2,
                                       .allowed = 30s});
  ASSERT_TRUE(run.ended) << run.logText();
  EXPECT_FALSE(run.complete);
  EXPECT_EQ(linesWith(run, "the server closed the connection during the TLS handshake", 3), 3) << run.logText();
  EXPECT_EQ(connections.load(), 3) << "the first try and two retries";
}

// An https address whose server answers in plain http: the handshake fails,
// and the answer is never taken as plain http.
TEST(Https, PlainServerAtAnHttpsAddressFails) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = "https://127.0.0.1:" + std::to_string(peer->port) + "/pattern-100000.bin",
                                       .directory = dir.path(),
                                       .caCertificateFile = peer->caFile(),
                                       .allowed = 30s});
  ASSERT_TRUE(run.ended) << run.logText();
  EXPECT_FALSE(run.complete);
  EXPECT_EQ(run.totalSize, -1);
  ASSERT_FALSE(run.log.empty());
  EXPECT_EQ(run.log.back().level, 3);
  EXPECT_EQ(run.log.back().text.rfind("TLS handshake failed", 0), 0u) << run.logText();
}

TEST(Https, UnreadableCaFileFailsAndSaysWhich) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  TestDirectory dir;
  const std::string missing = peer->dir + "/tls/no-such-ca.pem";
  const DownloadRun run = runDownload({.url = peer->httpsUrl("good", "127.0.0.1", "/pattern-100000.bin"),
                                       .directory = dir.path(),
                                       .caCertificateFile = missing,
                                       .allowed = 30s});
  ASSERT_TRUE(run.ended) << run.logText();
  EXPECT_FALSE(run.complete);
  EXPECT_TRUE(run.logged("cannot read the CA certificate file " + missing, 3)) << run.logText();
}

struct RedirectCase {
  const char* name;
  bool startSecure;  // the plain server's /to-https, or the good TLS server's /to-http
  bool stepDownLogged;
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class HttpsRedirectTest : public ::testing::TestWithParam<RedirectCase> {};

TEST_P(HttpsRedirectTest, FollowsAcrossSchemes) {
  const RedirectCase& c = GetParam();
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  const std::string source = readWhole(peer->servedFile("pattern-3m.bin"));
  TestDirectory dir;
  const DownloadRun run =
      runDownload({.url = c.startSecure ? peer->httpsUrl("good", "127.0.0.1", "/to-http") : peer->url("/to-https"),
                   .directory = dir.path(),
                   .connections = 3,
                   .caCertificateFile = peer->caFile(),
                   .allowed = 30s});
  expectWholeOrFailed(run, dir.path() / "pattern-3m.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  EXPECT_EQ(run.logged("redirected from https to plain http: the download is not encrypted", 3), c.stepDownLogged)
      << run.logText();
}

// muxbrisk-cli get says a step down to plain http on its error stream
// without -v, and nothing of the kind for a step up.
TEST_P(HttpsRedirectTest, TheConsoleProgramSaysAStepDownWithoutBeingAsked) {
  const RedirectCase& c = GetParam();
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  TestDirectory dir;
  const std::filesystem::path program = cli::testing::installCli(dir.path());
  const std::string url = c.startSecure ? peer->httpsUrl("good", "127.0.0.1", "/to-http") : peer->url("/to-https");
  const std::string folder = platform::gbkToUtf8(platform::gbkPath(dir.path()));
  const cli::testing::CliRun r =
      cli::testing::runCli(program, {"get", "-q", "--ca-certificate", peer->caFile(), "-d", folder, url});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string notice = "muxbrisk-cli get: warning: redirected from https to plain http: the download is not encrypted\n";
  EXPECT_EQ(r.err, c.stepDownLogged ? notice : "");
}

// muxbrisk-cli get ends a refused certificate with the TLS library's reason
// and status 60, a handshake with a server that speaks no TLS with 35, and
// retries neither (curl's numbers).
TEST(Https, TheConsoleProgramSaysWhyTheCertificateIsRefusedWithItsStatus) {
  const auto peer = tlsPeer();
  ASSERT_TRUE(peer) << "no nginx peer with TLS servers: run through ctest (fixture nginx_peer)";
  TestDirectory dir;
  const std::filesystem::path program = cli::testing::installCli(dir.path());
  const std::string folder = platform::gbkToUtf8(platform::gbkPath(dir.path()));
  const std::string plain = "https://127.0.0.1:" + std::to_string(peer->port) + "/pattern-3m.bin";
  const struct {
    std::string url;
    int status;
    const char* reason;
  } cases[] = {
      {peer->httpsUrl("expired", "127.0.0.1", "/pattern-3m.bin"), 60, "certificate has expired"},
      {peer->httpsUrl("selfsigned", "127.0.0.1", "/pattern-3m.bin"), 60, kNotTrusted},
      {plain, 35, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const cli::testing::CliRun r = cli::testing::runCli(
        program, {"get", "--retries", "2", "--retry-wait", "10", "--ca-certificate", peer->caFile(), "-d", folder, c.url});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.find("retrying"), std::string::npos) << r.err;
    if (c.reason) {
      EXPECT_EQ(r.err, "muxbrisk-cli get: cannot download " + c.url + ": " + c.reason + "\n");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Https, HttpsRedirectTest,
                         ::testing::Values(RedirectCase{"HttpToHttps", false, false},
                                           RedirectCase{"HttpsToHttpIsLogged", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dltest
