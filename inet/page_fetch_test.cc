#include "inet/page_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/page_server.h"

namespace {

using testsupport::Answer;
using testsupport::PageServer;

constexpr char kAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

Answer body(std::string text) {
  Answer a;
  a.body = std::move(text);
  return a;
}

std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

std::vector<std::string> sortedLines(const std::string& head) {
  std::vector<std::string> lines;
  std::istringstream in(head);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin() + 1, lines.end());
  return lines;
}

TEST(PageFetch, SendsTheSameRequestOnBothBuildsWithoutTheFragment) {
  PageServer server;
  server.answer("/ffmpeg/version.txt", body("1.1"));
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt?x=1#top")), "1.1");
  // A second fetch goes through the same session.
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt#a#b")), "1.1");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string lines = "Host: " + server.host() + "\r\nUser-Agent: " + kAgent + "\r\nAccept: */*\r\n\r\n";
  EXPECT_EQ(requests[0], "GET /ffmpeg/version.txt?x=1 HTTP/1.0\r\n" + lines);
  EXPECT_EQ(requests[1], "GET /ffmpeg/version.txt HTTP/1.0\r\n" + lines);
}

TEST(PageFetch, ReadsEveryBodyWhateverItsLengthOrStatus) {
  struct Case {
    const char* name;
    Answer answer;
    std::string expected;
  };
  Answer noLength = body(pattern(30000));
  noLength.announceLength = false;
  Answer atLimit = body(pattern(inet::kMaxBodyBytes));
  Answer atLimitUnannounced = atLimit;
  atLimitUnannounced.announceLength = false;
  Answer notFound = body("<html><body>404: no such page</body></html>");
  notFound.status = "404 Not Found";
  Answer serverError = body("down for maintenance");
  serverError.status = "500 Internal Server Error";
  Answer empty = body("");
  Answer cut = body(pattern(1000));
  cut.cutAfter = 400;  // announced 1000, then the connection closes
  Answer slow = body(pattern(3000));
  slow.pieceBytes = 1000;
  slow.pieceDelayMs = 50;
  const Case cases[] = {
      {"no Content-Length, read in 10240-byte pieces", noLength, pattern(30000)},
      {"exactly the largest body", atLimit, pattern(inet::kMaxBodyBytes)},
      {"exactly the largest body, no Content-Length", atLimitUnannounced, pattern(inet::kMaxBodyBytes)},
      {"404 page", notFound, notFound.body},
      {"500 page", serverError, serverError.body},
      {"empty body", empty, ""},
      {"connection closed midway keeps what came", cut, pattern(400)},
      {"body in pieces", slow, pattern(3000)},
  };
  PageServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer("/page", c.answer);
    EXPECT_EQ(inet::httpReadFile(server.url("/page")), c.expected);
  }
}

// WinINet follows 301, 302, 303 and 307 (relative locations too) and makes
// the next request as HTTP/1.1; a 308 is returned as it is.
TEST(PageFetch, FollowsRedirectsAsTheSystemClientDoes) {
  PageServer server;
  server.answer("/ffmpeg/version.txt", body("1.1"));
  struct Case {
    const char* status;
    bool followed;
  };
  const Case cases[] = {{"301 Moved Permanently", true},
                        {"302 Found", true},
                        {"303 See Other", true},
                        {"307 Temporary Redirect", true},
                        {"308 Permanent Redirect", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Answer moved = body("moved");
    moved.status = c.status;
    moved.headers = "Location: ffmpeg/version.txt\r\n";
    server.answer("/old", moved);
    const size_t before = server.requests().size();
    EXPECT_EQ(inet::httpReadFile(server.url("/old")), c.followed ? "1.1" : "moved");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + (c.followed ? 2 : 1));
    if (c.followed) {
      // The same three lines; their order is the client's own.
      EXPECT_EQ(sortedLines(requests.back()),
                sortedLines("GET /ffmpeg/version.txt HTTP/1.1\r\nHost: " + server.host() +
                            "\r\nUser-Agent: " + kAgent + "\r\nAccept: */*\r\n\r\n"));
    }
  }
}

// A Location is resolved against the address that answered with it, as a
// browser does: beside the last path segment, from the root, from the
// scheme, or whole; "." and ".." segments resolved. (WinINet under Wine
// keeps a ".." above the root and a Location's fragment: the Linux client's
// cases of those are in page_fetch_client_posix_test.cc.)
TEST(PageFetch, ResolvesEveryKindOfLocation) {
  PageServer server;
  const std::string host = server.host();
  struct Case {
    std::string location;
    std::string target;  // what the request after the redirect asks for
  };
  const Case cases[] = {
      {"ffmpeg/version.txt", "/a/b/ffmpeg/version.txt"},
      {"../ffmpeg/version.txt", "/a/ffmpeg/version.txt"},
      {"./c/../ffmpeg/version.txt", "/a/b/ffmpeg/version.txt"},
      {"/ffmpeg/version.txt?x=1", "/ffmpeg/version.txt?x=1"},
      {"//" + host + "/ffmpeg/version.txt", "/ffmpeg/version.txt"},
      {"http://" + host + "/ffmpeg/version.txt", "/ffmpeg/version.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const std::string path = c.target.substr(0, c.target.find('?'));
    server.answer(path, body("1.1"));
    Answer moved = body("moved");
    moved.status = "302 Found";
    moved.headers = "Location: " + c.location + "\r\n";
    server.answer("/a/b/old", moved);
    EXPECT_EQ(inet::httpReadFile(server.url("/a/b/old")), "1.1");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().substr(0, requests.back().find("\r\n")), "GET " + c.target + " HTTP/1.1");
  }
}

// A body in the chunked transfer coding is decoded, whether it answers the
// first request or one after a redirect; over the limit it is refused, and
// cut short it keeps what came.
TEST(PageFetch, ReadsAChunkedBody) {
  struct Case {
    const char* name;
    std::string chunked;
    bool afterRedirect;
    std::string expected;
  };
  const std::string big(inet::kMaxBodyBytes, 'x');
  const Case cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", false, "hello world"},
      {"two chunks after a redirect", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true, "hello world"},
      {"empty body", "0\r\n\r\n", true, ""},
      {"exactly the largest body", "10000\r\n" + big + "\r\n0\r\n\r\n", false, big},
      {"one byte over the limit", "10000\r\n" + big + "\r\n1\r\nx\r\n0\r\n\r\n", false, ""},
      {"cut short", "5\r\nhello\r\n6\r\n wo", false, "hello wo"},
  };
  PageServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = body(c.chunked);
    a.announceLength = false;
    a.headers = "Transfer-Encoding: chunked\r\n";
    server.answer("/chunked", a);
    Answer moved = body("moved");
    moved.status = "302 Found";
    moved.headers = "Location: /chunked\r\n";
    server.answer("/to-chunked", moved);
    EXPECT_EQ(inet::httpReadFile(server.url(c.afterRedirect ? "/to-chunked" : "/chunked")), c.expected);
  }
}

TEST(PageFetch, GivesAnEmptyResultWhenNothingCanBeFetched) {
  PageServer server;
  int closedPort = 0;
  {
    PageServer gone;
    closedPort = gone.port();
  }
  Answer hangUp;
  hangUp.mode = Answer::Mode::CloseAtOnce;
  server.answer("/hang-up", hangUp);
  const std::string cases[] = {
      "",
      "ftp://" + server.host() + "/ffmpeg/version.txt",
      "not a url",
      "http:///nohost",
      "http://127.0.0.1:" + std::to_string(closedPort) + "/ffmpeg/version.txt",
      server.url("/hang-up"),
  };
  for (const auto& url : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(inet::httpReadFile(url), "");
  }
  EXPECT_EQ(server.requestCount("/ffmpeg/version.txt"), 0u);
}

TEST(PageFetch, GivesUpOnASilentServerAfterItsTimeOut) {
  PageServer server;
  Answer silent;
  silent.mode = Answer::Mode::Silent;
  server.answer("/ffmpeg/version.txt", silent);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt")), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  // The server would stay silent for a minute; the fetch gives up after its
  // receive time-out (generous bound: the machine may be busy).
  EXPECT_LT(waited, std::chrono::milliseconds(inet::kReceiveTimeoutMs + 20000));
  EXPECT_GE(waited, std::chrono::milliseconds(inet::kReceiveTimeoutMs - 500));
}

// A body larger than the limit, announced or not, endless or not, gives an
// empty result: nothing of it is handed on and memory stays bounded.
TEST(PageFetch, RefusesABodyOverTheLimit) {
  struct Case {
    const char* name;
    size_t size;
    bool announced;
    bool endless;
  };
  const Case cases[] = {
      {"one byte over, announced", inet::kMaxBodyBytes + 1, true, false},
      {"one byte over, not announced", inet::kMaxBodyBytes + 1, false, false},
      {"500000 bytes announced", 500000, true, false},
      {"endless body without a length", 4096, false, true},
      {"endless body behind a small announced length", 100, true, true},
  };
  PageServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Answer a = body(pattern(c.size));
    a.announceLength = c.announced;
    a.endless = c.endless;
    server.answer("/big", a);
    const std::string got = inet::httpReadFile(server.url("/big"));
    if (c.endless && c.announced) {
      // The announced 100 bytes are the whole answer; what follows them is
      // not part of it.
      EXPECT_EQ(got, pattern(c.size));
    } else {
      EXPECT_EQ(got, "");
    }
  }
}

// A server that trickles a byte now and then never goes silent for a
// receive time-out, yet the whole fetch ends at its deadline, empty.
TEST(PageFetch, EndsATrickleAtTheWholeFetchsDeadline) {
  PageServer server;
  Answer trickle = body(pattern(200));
  trickle.pieceBytes = 1;
  trickle.pieceDelayMs = 250;  // 50 s for the whole body
  trickle.announceLength = true;
  server.answer("/ffmpeg/version.txt", trickle);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt")), "");
  const auto waited = std::chrono::steady_clock::now() - start;
  // The trickle would take 50 s; the fetch ends at its deadline (generous
  // bound: the machine may be busy).
  EXPECT_GE(waited, std::chrono::milliseconds(inet::kTotalTimeoutMs - 500));
  EXPECT_LT(waited, std::chrono::milliseconds(inet::kTotalTimeoutMs + 15000));
}

// A fetch that another thread cancels ends at once with nothing, whether it
// waits for an answer, reads a body that trickles, or was cancelled before
// it began (the bound is generous, for a busy machine; the server would hold
// each fetch for a minute or more).
TEST(PageFetch, ACancelledFetchEndsAtOnceWithNothing) {
  struct Case {
    const char* name;
    Answer answer;
    bool cancelFirst;
  };
  Answer silent;
  silent.mode = Answer::Mode::Silent;
  Answer trickle = body(pattern(200));
  trickle.pieceBytes = 1;
  trickle.pieceDelayMs = 250;
  const Case cases[] = {
      {"silent server", silent, false},
      {"trickling body", trickle, false},
      {"cancelled before the start", body("1.1"), true},
  };
  PageServer server;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.answer("/ffmpeg/version.txt", c.answer);
    const size_t before = server.requestCount("/ffmpeg/version.txt");
    platform::FetchCancel cancel;
    if (c.cancelFirst) cancel.cancel();
    std::string got = "unset";
    std::atomic<bool> done{false};
    std::thread fetch([&] {
      got = inet::httpReadFile(server.url("/ffmpeg/version.txt"), &cancel);
      done = true;
    });
    // Cancelled once the request is there (and, for the trickle, a byte or
    // two of the body too).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!c.cancelFirst && server.requestCount("/ffmpeg/version.txt") == before &&
           std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!c.cancelFirst) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.cancel();
    while (!done && std::chrono::steady_clock::now() < cancelled + std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto took = std::chrono::steady_clock::now() - cancelled;
    fetch.join();
    EXPECT_EQ(got, "");
    EXPECT_LT(took, std::chrono::seconds(2));
    if (c.cancelFirst) {
      EXPECT_EQ(server.requestCount("/ffmpeg/version.txt"), before) << "nothing was sent";
    }
  }
  // An object that was never cancelled changes nothing.
  server.answer("/ffmpeg/version.txt", body("1.1"));
  platform::FetchCancel unused;
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt"), &unused), "1.1");
}

TEST(PageFetch, SizesItsReadBufferFromTheAnnouncedLength) {
  struct Case {
    const char* contentLength;
    size_t size;
  };
  const Case cases[] = {{"3", 4},           {"102399", 102400}, {"102400", 102400}, {"500000", 102400},
                        {"", 10240},        {"0", 10240},       {"-5", 10240},      {"abc", 10240},
                        {" 12", 13},        {"99999999999999999999", 10240}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentLength);
    EXPECT_EQ(inet::readBufferSize(c.contentLength), c.size);
  }
}

TEST(PageFetch, RequestCarriesTheFixedTextsAndTimeOuts) {
  const auto r = inet::pageRequest("http://h/x#frag");
  EXPECT_EQ(r.url, "http://h/x");
  EXPECT_EQ(r.userAgent, kAgent);
  EXPECT_EQ(r.acceptType, "Accept: */* \r\n");
  EXPECT_EQ(r.extraHeaders, "Accept: */*\r\n\r\n");
  EXPECT_EQ(r.connectTimeoutMs, inet::kConnectTimeoutMs);
  EXPECT_EQ(r.receiveTimeoutMs, inet::kReceiveTimeoutMs);
  EXPECT_EQ(r.totalTimeoutMs, inet::kTotalTimeoutMs);
  EXPECT_EQ(r.maxBodyBytes, inet::kMaxBodyBytes);
}

}  // namespace
