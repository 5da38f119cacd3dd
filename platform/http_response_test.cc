/*
 * Runs HttpResponseReader over a table of answers, each fed whole and then one byte per feed, and
 * checks state, status and body after an optional end(). A second test looks up headers by name.
 * The table covers the three framings, interim answers, the body limit and malformed heads.
 */
#include "platform/http_response.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using State = platform::HttpResponseReader::State;

// closes makes the test call end() after the bytes; state, status and body are what the reader
// must then show.
struct Case {
  const char* name;
  std::string bytes;
  bool closes;          // the connection ends after the bytes
  size_t limit;         // the largest body; 0: none
  State state;
  int status;
  std::string body;
};

// Every answer is read whole, then again split after every byte, and the two
// must agree: a reader that depends on how the bytes arrive is wrong.
TEST(HttpResponseReader, ReadsEachAnswerTheSameInEverySplit) {
  // Status line prefixed to most answers.
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  // Limit cases check both sides of the limit. With a limit of 10, Content-Length 10 is done and
  // 11 is tooLarge before any body arrives. Ten unannounced bytes against a limit of 6 go tooLarge
  // whichever way they come.
  const Case cases[] = {
      {"length", ok + "Content-Length: 5\r\n\r\nhello", false, 0, State::done, 200, "hello"},
      {"length, bytes after it not taken", ok + "Content-Length: 3\r\n\r\nhello", false, 0, State::done, 200,
       "hel"},
      {"length cut short", ok + "Content-Length: 10\r\n\r\nhello", true, 0, State::cut, 200, "hello"},
      {"length still coming", ok + "Content-Length: 10\r\n\r\nhello", false, 0, State::body, 200, "hello"},
      {"zero length", ok + "Content-Length: 0\r\n\r\n", false, 0, State::done, 200, ""},
      {"to the end", ok + "\r\nhello", true, 0, State::done, 200, "hello"},
      {"to the end, bare line ends", "HTTP/1.0 200 OK\nServer: x\n\nhello", true, 0, State::done, 200, "hello"},
      {"chunked", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", false, 0,
       State::done, 200, "hello world"},
      {"chunked wins over a length",
       ok + "Content-Length: 2\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, 0,
       State::done, 200, "abc"},
      {"chunked after another coding", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n", false, 0,
       State::done, 200, "ab"},
      {"another coding last: to the end", ok + "Transfer-Encoding: chunked, identity\r\n\r\nraw", true, 0, State::done,
       200, "raw"},
      {"chunked cut short", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel", true, 0, State::cut, 200, "hel"},
      {"chunked, bad size", ok + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\n", false, 0, State::bad, 200,
       "ab"},
      {"interim answer skipped", "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nhi", false, 0,
       State::done, 200, "hi"},
      {"404 with its page", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", false, 0, State::done, 404,
       "gone"},
      {"no reason", "HTTP/1.1 204\r\n\r\n", false, 0, State::done, 204, ""},
      {"304 has no body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false, 0, State::done, 304, ""},
      {"announced over the limit", ok + "Content-Length: 11\r\n\r\n", false, 10, State::tooLarge, 200, ""},
      {"announced at the limit", ok + "Content-Length: 10\r\n\r\n0123456789", false, 10, State::done, 200,
       "0123456789"},
      {"unannounced over the limit", ok + "\r\n0123456789A", false, 10, State::tooLarge, 200, ""},
      {"unannounced over the limit in its second piece", ok + "\r\n0123456789", true, 6, State::tooLarge, 200, ""},
      {"unannounced at the limit", ok + "\r\n0123456789", true, 10, State::done, 200, "0123456789"},
      {"chunked over the limit", ok + "Transfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n678901\r\n0\r\n\r\n",
       false, 10, State::tooLarge, 200, ""},
      {"bad length", ok + "Content-Length: 5x\r\n\r\nhello", false, 0, State::bad, 200, ""},
      {"negative length", ok + "Content-Length: -1\r\n\r\n", false, 0, State::bad, 200, ""},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, 0, State::bad, 0, ""},
      {"status not three digits", "HTTP/1.1 20 OK\r\n\r\n", false, 0, State::bad, 0, ""},
      {"status too long", "HTTP/1.1 2000 OK\r\n\r\n", false, 0, State::bad, 0, ""},
      {"closed within the head", ok + "Content-Le", true, 0, State::bad, 0, ""},
      {"head too long", ok + "X: " + std::string(70000, 'a'), false, 0, State::bad, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case runs on a fresh reader both ways; any difference between the runs fails the case.
    for (const bool bytewise : {false, true}) {
      SCOPED_TRACE(bytewise ? "a byte at a time" : "whole");
      platform::HttpResponseReader reader(c.limit);
      if (bytewise) {
        // One byte per feed splits every CR LF, size line and chunk.
        for (char b : c.bytes) reader.feed(std::string_view(&b, 1));
      } else {
        reader.feed(c.bytes);
      }
      // Without end(), a short length body stays in body, as in "length still coming".
      if (c.closes) reader.end();
      EXPECT_EQ(reader.state(), c.state);
      EXPECT_EQ(reader.status(), c.status);
      EXPECT_EQ(reader.body(), c.body);
      // The body never outgrows the limit; npos stands for no limit.
      EXPECT_LE(reader.body().size(), c.limit ? c.limit : std::string::npos);
    }
  }
}

TEST(HttpResponseReader, FindsHeadersByNameInAnyCase) {
  platform::HttpResponseReader reader(0);
  // Content-Length 0 makes the answer done as soon as the head ends.
  EXPECT_EQ(reader.feed("HTTP/1.1 302 Found\r\nlocation:  /next \r\nX-A: 1\r\nX-A: 2\r\nContent-Length: 0\r\n\r\n"),
            State::done);
  struct Case {
    const char* name;
    std::optional<std::string> value;
  };
  // Repeated X-A gives its first value, the blanks around "/next" are trimmed, and the status line
  // never matches as a name.
  const Case cases[] = {{"Location", "/next"}, {"LOCATION", "/next"}, {"x-a", "1"}, {"X-B", std::nullopt},
                        {"HTTP/1.1 302 Found", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reader.header(c.name), c.value);
  }
  // Before the head has ended nothing is known.
  platform::HttpResponseReader early(0);
  // The head lacks its empty line, so header and status still give nothing.
  early.feed("HTTP/1.1 200 OK\r\nLocation: /x\r\n");
  EXPECT_EQ(early.header("Location"), std::nullopt);
  EXPECT_EQ(early.status(), 0);
}

}  // namespace
