// The Linux client takes its proxy from the usual environment variables, as
// WinINet takes the system's proxy settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "inet/page_fetch.h"
#include "tests/support/page_server.h"

namespace {

TEST(PageFetchProxy, HonoursTheProxyVariables) {
  testsupport::PageServer proxy;
  testsupport::Answer note;
  note.body = "1.1";
  proxy.answer("/ffmpeg/version.txt", note);
  ::setenv("http_proxy", ("http://" + proxy.host()).c_str(), 1);
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  // The host does not exist: only the proxy can answer.
  EXPECT_EQ(inet::httpReadFile("http://update.invalid/ffmpeg/version.txt"), "1.1");
  ::setenv("no_proxy", "update.invalid", 1);
  EXPECT_EQ(inet::httpReadFile("http://update.invalid/ffmpeg/version.txt"), "");
  ::unsetenv("http_proxy");
  ::unsetenv("no_proxy");
  const auto requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET http://update.invalid/ffmpeg/version.txt HTTP/1.0\r\n", 0), 0u) << requests[0];
}

}  // namespace
