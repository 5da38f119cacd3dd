// Redirects: where the engine goes next, what it sends there, and where it
// stops.
#include <gtest/gtest.h>

#include "downlib/version.h"
#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "tests/support/scripted_http_server.h"

namespace dltest {
namespace {

using testsupport::redirect;
using testsupport::Request;
using testsupport::ScriptedHttpServer;
using testsupport::serveSource;

// True whenever a Cookie header is present at all, whatever its value, so the tests use it to show
// that a cookie is absent.
bool hasCookieLine(const Request& r) { return r.header("Cookie").has_value(); }

// The one file the download left in dir, or "" when there is none or more.
std::filesystem::path onlyFile(const TestDirectory& dir) {
  const auto names = dir.fileNames();
  // Used where the saved name follows the redirect target rather than the first address; an empty
  // path stands for "no single file" when zero or several files were left.
  return names.size() == 1 ? dir.path() / names.front() : std::filesystem::path();
}

// A relative Location is resolved against the address that answered: "other.zip" against
// /dir/file.zip keeps /dir/ and gives /dir/other.zip.
TEST(HttpRedirects, RelativeLocationReplacesTheLastPathComponent) {
  const std::string source = testsupport::patternBytes(50000);
  ScriptedHttpServer server;
  server.on("/dir/file.zip", [](const Request&) { return redirect("other.zip"); });
  server.on("/dir/other.zip", [&](const Request& r) { return serveSource(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/dir/file.zip"), .directory = dir.path()});
  expectWholeOrFailed(run, onlyFile(dir), source);
  EXPECT_TRUE(run.complete) << run.logText();
  // Exactly one request reaches the resolved path, so the redirect is followed once and not
  // repeated per piece.
  EXPECT_EQ(server.requestsFor("/dir/other.zip").size(), 1u);
}

// Every request names the program in its User-Agent; a Referer goes only
// when the task has one, and then the same one to every server.
TEST(HttpRedirects, AbsoluteLocationChangesHostAndTargetAndNoRefererIsMadeUp) {
  const std::string source = testsupport::patternBytes(300000);
  // The empty referer stands for "no Referer configured"; that pass expects the header to be
  // missing, while the other expects this exact value on both servers.
  for (const std::string referer : {"", "http://pages.example/list.html"}) {
    SCOPED_TRACE(referer);
    ScriptedHttpServer first;
    ScriptedHttpServer second;
    const std::string there = second.url("/b/file.bin");
    // An absolute Location on another port, sent with no cookie and a 301 status.
    first.on("/a/file.bin", [&](const Request&) { return redirect(there, std::nullopt, "301 Moved Permanently"); });
    second.on("/b/file.bin", [&](const Request& r) { return serveSource(r, source); });
    TestDirectory dir;
    const DownloadRun run = runDownload(
        {.url = first.url("/a/file.bin"), .directory = dir.path(), .connections = 3, .referer = referer});
    expectWholeOrFailed(run, dir.path() / "file.bin", source);
    EXPECT_TRUE(run.complete) << run.logText();
    // Even with three connections, only the first request goes to the old server; every later
    // connection starts at the redirect target.
    EXPECT_EQ(first.requests().size(), 1u) << "later connections go where the redirect led";
    const auto arrived = second.requestsFor("/b/file.bin");
    ASSERT_FALSE(arrived.empty());
    // The Host header must name the second server's own port, not the port of the address the task
    // started from.
    const std::string hostPort = "127.0.0.1:" + std::to_string(second.port());
    std::vector<Request> all = first.requests();
    all.insert(all.end(), arrived.begin(), arrived.end());
    for (const auto& r : all) {
      EXPECT_EQ(r.header("User-Agent"), "Muxbrisk/" + std::string(dl::kProductVersion));
      if (referer.empty()) {
        // gtest evaluates the streamed message only when the expectation fails, so the dereference
        // runs only when the header is present.
        EXPECT_FALSE(r.header("Referer").has_value()) << *r.header("Referer");
      } else {
        EXPECT_EQ(r.header("Referer"), referer);
      }
    }
    for (const auto& r : arrived) EXPECT_EQ(r.header("Host"), hostPort);
  }
}

TEST(HttpRedirects, CookieGoesOnceToTheServerThatSetIt) {
  const std::string source = testsupport::patternBytes(300000);
  ScriptedHttpServer server;
  // Same-server redirect whose second argument sets the cookie "id=7; path=/"; only the name=value
  // part is expected to come back.
  server.on("/a", [](const Request&) { return redirect("/b.bin", "id=7; path=/"); });
  server.on("/b.bin", [&](const Request& r) { return serveSource(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/a"), .directory = dir.path(), .connections = 3});
  expectWholeOrFailed(run, dir.path() / "b.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  const auto requests = server.requests();
  // At least the redirect and the first request at /b.bin.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_FALSE(hasCookieLine(requests[0]));
  EXPECT_EQ(requests[1].target, "/b.bin");
  // The first request at the new address asks for the first piece and
  // carries the cookie all the same.
  EXPECT_TRUE(requests[1].rangeLast()) << requests[1].raw;
  // Matching the CRLF on both sides requires a header line of exactly "Cookie: id=7", with the
  // path attribute dropped.
  EXPECT_NE(requests[1].raw.find("\r\nCookie: id=7\r\n"), std::string::npos) << requests[1].raw;
  // The cookie goes only on the first request after the redirect; the requests of the other
  // connections carry none.
  for (size_t i = 2; i < requests.size(); ++i) EXPECT_FALSE(hasCookieLine(requests[i])) << requests[i].raw;
}

TEST(HttpRedirects, CookieIsNotCarriedToAnotherServer) {
  const std::string source = testsupport::patternBytes(5000);
  ScriptedHttpServer first;
  ScriptedHttpServer second;
  const std::string there = second.url("/b.bin");
  // The cookie is set by the first server, and the Location points to a different port.
  first.on("/a", [&](const Request&) { return redirect(there, "session=secret"); });
  second.on("/b.bin", [&](const Request& r) { return serveSource(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = first.url("/a"), .directory = dir.path()});
  expectWholeOrFailed(run, dir.path() / "b.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  // Every request at the second server is checked, including those of later pieces.
  for (const auto& r : second.requests()) EXPECT_FALSE(hasCookieLine(r)) << r.raw;
}

// Every redirect status, with every form a Location takes, resolved against
// the address that answered as RFC 3986 resolves it; the fragment of the
// address or of the Location is never sent.
TEST(HttpRedirects, EveryStatusAndEveryFormOfLocationIsFollowed) {
  const std::string source = testsupport::patternBytes(120000);
  struct Case {
    const char* status;
    std::string location;  // "{authority}" stands for 127.0.0.1:port
    const char* target;    // what the engine asks for next
  };
  // Base /d/e/f.bin: "../g.bin" merges to /d/e/../g.bin, which is /d/g.bin; "?v=2" keeps the path
  // and replaces only the query; "./k/../../m.bin" gives /d/e/k/../../m.bin, which is /d/m.bin;
  // "//authority/..." keeps the scheme.
  const Case cases[] = {
      {"301 Moved Permanently", "http://{authority}/x/a.bin", "/x/a.bin"},
      {"302 Found", "//{authority}/y/b.bin", "/y/b.bin"},
      {"303 See Other", "/z/c.bin", "/z/c.bin"},
      {"307 Temporary Redirect", "../g.bin", "/d/g.bin"},
      {"308 Permanent Redirect", "h.bin?q=1", "/d/e/h.bin?q=1"},
      {"302 Found", "?v=2", "/d/e/f.bin?v=2"},
      {"301 Moved Permanently", "./k/../../m.bin#part", "/d/m.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.location);
    ScriptedHttpServer server;
    std::string location = c.location;
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    // 11 is the length of "{authority}"; only the first occurrence is replaced, and each case
    // holds at most one.
    if (const size_t at = location.find("{authority}"); at != std::string::npos)
      location.replace(at, 11, authority);
    server.on("/d/e/f.bin", [&](const Request&) { return redirect(location, std::nullopt, c.status); });
    server.on(c.target, [&](const Request& r) { return serveSource(r, source); });
    TestDirectory dir;
    const DownloadRun run =
        runDownload({.url = server.url("/d/e/f.bin#top"), .directory = dir.path(), .connections = 3});
    expectWholeOrFailed(run, onlyFile(dir), source);
    EXPECT_TRUE(run.complete) << run.logText();
    const auto requests = server.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/d/e/f.bin");
    // With three connections, every request after the redirect asks for the resolved target, never
    // the original path again.
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].target, c.target) << requests[i].raw;
    // No '#' anywhere in the raw request, so neither the address's fragment nor the Location's
    // "#part" leaks into the request line.
    for (const auto& r : requests) EXPECT_EQ(r.raw.find('#'), std::string::npos) << r.raw;
  }
}

// A chain of redirects of different kinds is followed to its end.
TEST(HttpRedirects, AChainOfDifferentStatusesIsFollowed) {
  const std::string source = testsupport::patternBytes(90000);
  ScriptedHttpServer server;
  server.on("/one", [](const Request&) { return redirect("/two", std::nullopt, "302 Found"); });
  // "three" is relative, so against /two it resolves to /three; the chain mixes relative and
  // absolute forms.
  server.on("/two", [](const Request&) { return redirect("three", std::nullopt, "301 Moved Permanently"); });
  server.on("/three", [](const Request&) { return redirect("/f/file.bin", std::nullopt, "307 Temporary Redirect"); });
  server.on("/f/file.bin", [&](const Request& r) { return serveSource(r, source); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/one"), .directory = dir.path(), .connections = 2});
  expectWholeOrFailed(run, dir.path() / "file.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  const auto requests = server.requests();
  // Three redirects and at least one fetch, checked in the order the server received them.
  ASSERT_GE(requests.size(), 4u);
  EXPECT_EQ(requests[0].target, "/one");
  EXPECT_EQ(requests[1].target, "/two");
  EXPECT_EQ(requests[2].target, "/three");
  EXPECT_EQ(requests[3].target, "/f/file.bin");
}

// Twenty redirects in a row are followed; the twenty-first is refused, and
// the address it names is never asked for.
TEST(HttpRedirects, TwentyInARowAreFollowedAndTheTwentyFirstIsRefused) {
  const std::string source = testsupport::patternBytes(30000);
  for (const int chain : {20, 21}) {
    SCOPED_TRACE(chain);
    ScriptedHttpServer server;
    for (int i = 0; i < chain; ++i) {
      // For chain 20, /r0 to /r18 point to the next /rN and /r19 points to /r20.bin, giving 20
      // redirects; for chain 21 the last one comes from /r20.
      const std::string next = "/r" + std::to_string(i + 1) + (i + 1 == chain ? ".bin" : "");
      // next is captured by value because it is a loop local that is gone before the handler runs.
      server.on("/r" + std::to_string(i), [next](const Request&) { return redirect(next); });
    }
    const std::string last = "/r" + std::to_string(chain) + ".bin";
    server.on(last, [&](const Request& r) { return serveSource(r, source); });
    TestDirectory dir;
    const DownloadRun run = runDownload({.url = server.url("/r0"), .directory = dir.path()});
    ASSERT_TRUE(run.ended) << run.logText();
    if (chain == 20) {
      expectWholeOrFailed(run, onlyFile(dir), source);
      EXPECT_TRUE(run.complete) << run.logText();
      EXPECT_EQ(server.requestsFor(last).size(), 1u);
    } else {
      EXPECT_FALSE(run.complete);
      EXPECT_TRUE(run.loggedFailure()) << run.logText();
      EXPECT_TRUE(server.requestsFor(last).empty());
      // /r0 through /r20 are each asked for once; the refused 21st redirect is not retried from
      // the start.
      EXPECT_EQ(server.requests().size(), 21u) << "not retried";
      EXPECT_TRUE(dir.fileNames().empty());
    }
  }
}

// The exact level-3 log text expected when a redirect target is refused, matched by several of the
// cases below.
constexpr const char* kRefusedLine = "COOKIE过长或获得重定向信息错误或不支持的协议";

// "user:password@" in the address: sent as Authorization to that server,
// on every connection, and nowhere else: not in Host or Referer, not to the
// server a redirect leads to, not in the log.
TEST(HttpRedirects, ALoginGoesOnlyToItsOwnServerAsAuthorization) {
  const std::string source = testsupport::patternBytes(300000);
  ScriptedHttpServer first;
  ScriptedHttpServer second;
  first.on("/a.bin", [&](const Request& r) {
    testsupport::Reply reply = serveSource(r, source);
    // Only the first request on this route is held back: it stops after 100000 bytes and stalls
    // for a second.
    if (r.indexOnRoute == 0) {
      // A pause, so that the other connections ask meanwhile.
      reply.cutAfter = 100000;
      reply.ending = testsupport::Ending::stall;
      reply.stall = std::chrono::milliseconds(1000);
    }
    return reply;
  });
  first.on("/moved", [&](const Request&) { return redirect(second.url("/b.bin")); });
  second.on("/b.bin", [&](const Request& r) { return serveSource(r, source); });
  const std::string login = "user:se%63ret@";  // "secret", escaped as an address may write it
  auto withLogin = [&](const std::string& url) { return url.substr(0, 7) + login + url.substr(7); };
  // For the header to match, the engine must percent-decode %63 before encoding the credentials.
  constexpr const char* kBasic = "Basic dXNlcjpzZWNyZXQ=";  // user:secret

  TestDirectory dir;
  const DownloadRun run =
      runDownload({.url = withLogin(first.url("/a.bin")), .directory = dir.path(), .connections = 3});
  expectWholeOrFailed(run, dir.path() / "a.bin", source);
  EXPECT_TRUE(run.complete) << run.logText();
  const std::string hostPort = "127.0.0.1:" + std::to_string(first.port());
  // At least two requests, so connections opened after the stall are checked too, not only the
  // first.
  ASSERT_GE(first.requests().size(), 2u);
  for (const auto& r : first.requests()) {
    EXPECT_EQ(r.header("Authorization"), kBasic) << r.raw;
    EXPECT_EQ(r.header("Host"), hostPort);
    // No '@' anywhere, so the login appears neither in the request line nor in Host.
    EXPECT_EQ(r.raw.find('@'), std::string::npos) << r.raw;
  }
  // The encoded credential is searched for without its trailing '=' so that a truncated copy is
  // caught as well.
  EXPECT_EQ(run.logText().find("dXNlcjpzZWNyZXQ"), std::string::npos) << "the log masks it";

  TestDirectory other;
  // A second run whose redirect crosses to another server, checking what happens to the login
  // there.
  const DownloadRun moved = runDownload({.url = withLogin(first.url("/moved")), .directory = other.path()});
  expectWholeOrFailed(moved, other.path() / "b.bin", source);
  EXPECT_TRUE(moved.complete) << moved.logText();
  ASSERT_FALSE(second.requests().empty());
  for (const auto& r : second.requests()) {
    EXPECT_FALSE(r.header("Authorization").has_value()) << r.raw;
    // Neither the header nor the decoded password in any form reaches the server the redirect
    // leads to.
    EXPECT_EQ(r.raw.find("secret"), std::string::npos) << r.raw;
    EXPECT_EQ(r.raw.find('@'), std::string::npos) << r.raw;
  }
}

struct RefusedRedirect {
  const char* name;
  std::string location;  // "" for none
  // An empty logLine skips the message check; only the general failure line is then required.
  const char* logLine;   // "" when any level-3 line will do
};

class RefusedRedirectTest : public ::testing::TestWithParam<RefusedRedirect> {};

// Lets gtest print the case name instead of the struct's bytes in failure output.
void PrintTo(const RefusedRedirect& c, std::ostream* os) { *os << c.name; }

TEST_P(RefusedRedirectTest, EndsTheDownloadWithItsReason) {
  const RefusedRedirect& c = GetParam();
  ScriptedHttpServer server;
  server.on("/a", [&](const Request&) {
    // With no location set, a 302 is sent with an empty body and no Location header at all.
    if (c.location.empty()) return testsupport::Reply{testsupport::head("302 Found", {"Content-Length: 0"}), ""};
    return redirect(c.location);
  });
  // A loop: /b sends the client back to /a.
  server.on("/b", [](const Request&) { return redirect("/a"); });
  TestDirectory dir;
  const DownloadRun run = runDownload({.url = server.url("/a"), .directory = dir.path()});
  ASSERT_TRUE(run.ended) << run.logText();
  EXPECT_FALSE(run.complete);
  EXPECT_TRUE(run.loggedFailure()) << run.logText();
  // Dereferencing tests for a non-empty string; only the loop case leaves it empty.
  if (*c.logLine) {
    EXPECT_TRUE(run.logged(c.logLine, 3)) << run.logText();
  }
  EXPECT_TRUE(dir.fileNames().empty());
  // A loop is followed a bounded number of times, and not retried.
  EXPECT_LE(server.requests().size(), 30u);
  // A refused location is never asked for, not even in part.
  for (const auto& r : server.requests()) EXPECT_TRUE(r.target == "/a" || r.target == "/b") << r.raw;
}

INSTANTIATE_TEST_SUITE_P(
    HttpRedirects, RefusedRedirectTest,
    ::testing::Values(RefusedRedirect{"ToFtp", "ftp://127.0.0.1/x.bin", kRefusedLine},
                      RefusedRedirect{"WithoutLocation", "", "获得重定向信息错误"},
                      RefusedRedirect{"InALoop", "/b", ""},
                      RefusedRedirect{"LineFeedInTheLocation", "/b\nX-Injected: 1", kRefusedLine},
                      RefusedRedirect{"CarriageReturnInTheLocation", "/b\rX-Injected: 1", kRefusedLine},
                      RefusedRedirect{"TabInTheLocation", "/b\t.bin", kRefusedLine}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dltest
