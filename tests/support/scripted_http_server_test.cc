/*
 * Drives the scripted server with a plain loopback client and checks the bytes it gets. The checks
 * cover each reply shape, the reset and stall endings, the request records with their per-route
 * index and case-blind header lookup, the fallback route, stop, and the two data helpers.
 */
#include "tests/support/scripted_http_server.h"

#include <gtest/gtest.h>

#include "tests/support/loopback_socket.h"

namespace testsupport {
namespace {

// What a plain client sees of one exchange.
struct Exchange {
  std::string bytes;      // everything received
  long lastReceive = 0;   // the last receive: zero at the end of data, negative on an error such as a reset
};

// Sends one request and reads until the end of data or an error. It allows up to 100 silent 100 ms
// waits, counted over the whole exchange rather than in a row. A failed connect or send returns
// nothing, with lastReceive 0.
Exchange fetch(uint16_t port, std::string_view request) {
  Exchange e;
  platform::TcpSocket s;
  if (!connectLoopback(s, port) || !sendAll(s, request)) return e;
  char buffer[8192];
  for (int waits = 0; waits < 100;) {
    const int n = receiveWithin(s, buffer, sizeof buffer, 100);
    if (n == kSilence) {
      ++waits;
      continue;
    }
    e.lastReceive = n;
    if (n <= 0) break;
    e.bytes.append(buffer, static_cast<size_t>(n));
  }
  return e;
}

// extra must carry its own CR LF; the final CR LF is the blank line. get("/f") gives "GET /f
// HTTP/1.1\r\nHost: x\r\n\r\n".
std::string get(std::string_view target, std::string_view extra = "") {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n" + std::string(extra) + "\r\n";
}

// Gives an empty string both for an empty body and for bytes that never reached the blank line.
std::string bodyOf(const std::string& bytes) {
  const size_t end = bytes.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : bytes.substr(end + 4);
}

TEST(ScriptedHttpServer, AnswersEachScriptAsWritten) {
  const std::string source = patternBytes(100);
  struct Case {
    const char* name;
    Route route;
    const char* extra;  // request header lines
    const char* statusLine;
    const char* headerLine;  // a line the header must hold, or ""
    std::string body;
    long lastReceive;
  };
  // Worked cases: "wrong start" claims 15-99 but sends the bytes from 10. "cut" still announces
  // 100 bytes but sends 30. "dribbled body" sends 100 bytes as fifteen pieces.
  const Case cases[] = {
      {"whole", [&](const Request& r) { return serveSource(r, source); }, "", "HTTP/1.1 200 OK",
       "Content-Length: 100", source, 0},
      {"range", [&](const Request& r) { return serveSource(r, source); }, "Range: bytes=10-\r\n",
       "HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-99/100", source.substr(10), 0},
      {"range ignored", [&](const Request& r) { return serveSource(r, source, {.honourRange = false}); },
       "Range: bytes=10-\r\n", "HTTP/1.1 200 OK", "Content-Length: 100", source, 0},
      {"wrong start", [&](const Request& r) { return serveSource(r, source, {.contentRangeShift = 5}); },
       "Range: bytes=10-\r\n", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 15-99/100",
       source.substr(10), 0},
      {"past the end", [&](const Request& r) { return serveSource(r, source); }, "Range: bytes=100-\r\n",
       "HTTP/1.1 416 Range Not Satisfiable", "", "", 0},
      {"cut",
       [&](const Request& r) {
         Reply reply = serveSource(r, source);
         reply.cutAfter = 30;
         return reply;
       },
       "", "HTTP/1.1 200 OK", "Content-Length: 100", source.substr(0, 30), 0},
      {"redirect", [](const Request&) { return redirect("/b", "id=7; path=/"); }, "", "HTTP/1.1 302 Found",
       "Set-Cookie: id=7; path=/", "", 0},
      {"dribbled head",
       [&](const Request& r) {
         Reply reply = serveSource(r, source);
         reply.headOneByteAtATime = true;
         return reply;
       },
       "", "HTTP/1.1 200 OK", "Content-Length: 100", source, 0},
      {"dribbled body",
       [&](const Request& r) {
         Reply reply = serveSource(r, source);
         reply.pieceBytes = 7;
         reply.pieceDelay = std::chrono::milliseconds(1);
         return reply;
       },
       "", "HTTP/1.1 200 OK", "Content-Length: 100", source, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each case, so routes, request indexes and connection numbers never carry
    // over.
    ScriptedHttpServer server;
    ASSERT_TRUE(server.listening());
    server.on("/f", c.route);
    const Exchange e = fetch(server.port(), get("/f", c.extra));
    EXPECT_EQ(e.bytes.substr(0, e.bytes.find("\r\n")), c.statusLine);
    if (*c.headerLine) {
      // Bounded by CR LF on both sides, so only a whole header line matches.
      EXPECT_NE(e.bytes.find(std::string("\r\n") + c.headerLine + "\r\n"), std::string::npos);
    }
    EXPECT_EQ(bodyOf(e.bytes), c.body);
    // Every case here, the cut one too, ends with a normal end of data.
    EXPECT_EQ(e.lastReceive, c.lastReceive);
  }
}

TEST(ScriptedHttpServer, ResetEndsTheConnectionWithAnError) {
  ScriptedHttpServer server;
  server.on("/f", [](const Request& r) {
    Reply reply = serveSource(r, patternBytes(50000));
    reply.cutAfter = 1000;
    reply.ending = Ending::reset;
    return reply;
  });
  const Exchange e = fetch(server.port(), get("/f"));
  // A reset shows as an error only where resetReachesPeer() says it does; elsewhere it shows as a
  // plain end of data.
  EXPECT_EQ(e.lastReceive, resetReachesPeer() ? -1 : 0);
  // Only an upper bound is checked.
  EXPECT_LT(bodyOf(e.bytes).size(), 50000u);
}

TEST(ScriptedHttpServer, StallKeepsTheConnectionSilentThenEnds) {
  ScriptedHttpServer server;
  server.on("/f", [](const Request& r) {
    Reply reply = serveSource(r, patternBytes(100));
    reply.cutAfter = 40;
    reply.ending = Ending::stall;
    reply.stall = std::chrono::milliseconds(1500);
    return reply;
  });
  platform::TcpSocket s;
  ASSERT_TRUE(connectLoopback(s, server.port()));
  ASSERT_TRUE(sendAll(s, get("/f")));
  std::string got;
  char buffer[512];
  // Reads until the 40 cut bytes of the body are in.
  while (bodyOf(got).size() < 40) {
    const int n = receiveWithin(s, buffer, sizeof buffer, 5000);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(bodyOf(got).size(), 40u);
  // 300 ms falls well inside the 1500 ms stall.
  EXPECT_EQ(receiveWithin(s, buffer, sizeof buffer, 300), kSilence) << "nothing may come during the stall";
  // After the stall the server closes normally, well within 10 s.
  EXPECT_EQ(receiveWithin(s, buffer, sizeof buffer, 10000), kPeerClosed);
}

TEST(ScriptedHttpServer, RecordsEveryRequestAndAnswersUnknownTargetsWith404) {
  ScriptedHttpServer server;
  int calls = 0;
  server.on("/a", [&](const Request& r) {
    ++calls;
    // The body depends on indexOnRoute, so the first and second requests to "/a" get different
    // answers.
    return serveSource(r, r.indexOnRoute == 0 ? "first" : "later");
  });
  EXPECT_EQ(bodyOf(fetch(server.port(), get("/a", "Cookie: id=7\r\n")).bytes), "first");
  EXPECT_EQ(bodyOf(fetch(server.port(), get("/a")).bytes), "later");
  EXPECT_EQ(fetch(server.port(), get("/none")).bytes.substr(0, 12), "HTTP/1.1 404");

  const auto all = server.requests();
  ASSERT_EQ(all.size(), 3u);
  // The record holds exactly the bytes sent, up to and including the blank line.
  EXPECT_EQ(all[0].raw, get("/a", "Cookie: id=7\r\n"));
  EXPECT_EQ(all[0].header("cookie"), "id=7");
  EXPECT_EQ(all[1].header("Cookie"), std::nullopt);
  EXPECT_EQ(all[2].target, "/none");
  EXPECT_EQ(server.requestsFor("/a").size(), 2u);
  // The 404 for "/none" is recorded but never calls the route.
  EXPECT_EQ(calls, 2);
}

TEST(ScriptedHttpServer, OtherwiseAnswersTheTargetsWithoutARoute) {
  ScriptedHttpServer server;
  server.on("/a", [](const Request& r) { return serveSource(r, "route"); });
  server.otherwise([](const Request& r) { return serveSource(r, "otherwise " + r.target); });
  EXPECT_EQ(bodyOf(fetch(server.port(), get("/a")).bytes), "route");
  // The fallback sees the target with its query.
  EXPECT_EQ(bodyOf(fetch(server.port(), get("/b?x=1")).bytes), "otherwise /b?x=1");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(ScriptedHttpServer, StopEndsListening) {
  ScriptedHttpServer server;
  server.on("/a", [](const Request& r) { return serveSource(r, "here"); });
  const uint16_t port = server.port();
  EXPECT_EQ(bodyOf(fetch(port, get("/a")).bytes), "here");
  server.stop();
  platform::TcpSocket s;
  // After stop() the same port refuses connections.
  EXPECT_FALSE(connectLoopback(s, port));
}

TEST(ScriptedHttpServer, OversizedHeaderIsAtLeastTheSizeAsked) {
  const Reply reply = oversizedHeader(4098);
  EXPECT_GE(reply.head.size(), 4098u);
  // The only blank line is the one at the end, so the padding holds no line break.
  EXPECT_EQ(reply.head.find("\r\n\r\n"), reply.head.size() - 4);
}

TEST(ScriptedHttpServer, PatternBytesDifferFromTheirShiftedCopies) {
  const std::string bytes = patternBytes(4096);
  EXPECT_EQ(bytes, patternBytes(4096));
  // Each shift compares the overlapping parts of the data and its shifted copy.
  for (size_t shift : {1u, 2u, 512u, 4095u})
    EXPECT_NE(bytes.substr(shift), bytes.substr(0, bytes.size() - shift)) << shift;
}

}  // namespace
}  // namespace testsupport
