// What the Linux page fetch's own client does where WinINet (under Wine)
// does otherwise or cannot be checked: it loads no library for an http://
// address, bounds a chain of redirects, and resolves a Location's ".." above
// the root and its fragment as a browser does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "inet/page_fetch.h"
#include "tests/support/page_server.h"

namespace {

using testsupport::Answer;
using testsupport::PageServer;

// The shared objects mapped into this process whose file name holds `part`.
std::string mappedLibraries(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.find(part, slash) != std::string::npos) found += line + "\n";
  }
  return found;
}

// Neither a TLS library nor an HTTP client library appears among the
// process's mappings after a plain fetch.
TEST(PageFetchClient, PlainHttpLoadsNoTlsOrHttpLibrary) {
  testsupport::PageServer server;
  testsupport::Answer note;
  note.body = "1.1";
  server.answer("/ffmpeg/version.txt", note);
  // The check must be able to fail: libc is there, by the same search.
  EXPECT_NE(mappedLibraries("libc.so"), "");
  EXPECT_EQ(inet::httpReadFile(server.url("/ffmpeg/version.txt")), "1.1");
  for (const char* library : {"libssl", "libcrypto", "libcurl"}) {
    SCOPED_TRACE(library);
    EXPECT_EQ(mappedLibraries(library), "");
  }
}

// A redirect that never ends is followed 20 times; the 21st answer is
// returned as it is.
TEST(PageFetchClient, FollowsAtMostTwentyRedirectsInARow) {
  PageServer server;
  Answer loop;
  loop.body = "moved";
  loop.status = "302 Found";
  loop.headers = "Location: /loop\r\n";
  server.answer("/loop", loop);
  EXPECT_EQ(inet::httpReadFile(server.url("/loop")), "moved");
  EXPECT_EQ(server.requestCount("/loop"), 21u);
}

TEST(PageFetchClient, ResolvesALocationAboveTheRootOrWithAFragment) {
  PageServer server;
  Answer note;
  note.body = "1.1";
  server.answer("/ffmpeg/version.txt", note);
  const std::string locations[] = {"../../../ffmpeg/version.txt", "http://" + server.host() + "/ffmpeg/version.txt#top",
                                   "/ffmpeg/./x/../version.txt#a#b"};
  for (const auto& location : locations) {
    SCOPED_TRACE(location);
    Answer moved;
    moved.body = "moved";
    moved.status = "302 Found";
    moved.headers = "Location: " + location + "\r\n";
    server.answer("/a/b/old", moved);
    EXPECT_EQ(inet::httpReadFile(server.url("/a/b/old")), "1.1");
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().substr(0, requests.back().find("\r\n")), "GET /ffmpeg/version.txt HTTP/1.1");
  }
}

}  // namespace
