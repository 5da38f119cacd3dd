// The Linux page fetch of an http:// address loads no library: neither a TLS
// library nor an HTTP client library appears among the process's mappings
// after it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "inet/page_fetch.h"
#include "tests/support/page_server.h"

namespace {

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

TEST(PageFetchLibraries, PlainHttpLoadsNoTlsOrHttpLibrary) {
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

}  // namespace
