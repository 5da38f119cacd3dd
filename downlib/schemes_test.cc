#include "downlib/schemes.h"

#include <gtest/gtest.h>

#include <string>

namespace dl {
namespace {

// Every row is recognised as itself: its protocol, its security, its
// default port; and the engine makes a session for exactly the rows that
// name a factory.
TEST(SchemeTable, EveryRowIsRecognisedAsItselfWithItsDefaultPort) {
  for (const Scheme& s : kSchemes) {
    const std::string url = std::string(s.text) + "host/f";
    SCOPED_TRACE(url);
    const std::optional<UrlParts> parts = recognizeUrl(url);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->protocol, s.protocol);
    EXPECT_EQ(parts->secure, s.secure);
    EXPECT_EQ(parts->port, s.defaultPort);
    EXPECT_EQ(schemeNamed(s.text.substr(0, s.text.size() - 3)), &s);
    EXPECT_EQ(isDownloadable(url), s.makeSession != nullptr);
    TaskParam param;
    param.url = url;
    EXPECT_EQ(makeProtocolSession(param, *parts) != nullptr, s.makeSession != nullptr);
  }
}

TEST(SchemeTable, NamesAndLookUps) {
  EXPECT_EQ(downloadableSchemes(), "http://, https://, ftp://, mms:// or mmst://");
  EXPECT_EQ(httpScheme(false), "http://");
  EXPECT_EQ(httpScheme(true), "https://");
  EXPECT_EQ(schemeOf(Protocol::http, true).defaultPort, 443);
  EXPECT_EQ(schemeNamed("MMST"), schemeNamed("mmst"));
  EXPECT_EQ(schemeNamed("gopher"), nullptr);
  EXPECT_EQ(schemeNamed(""), nullptr);
  EXPECT_FALSE(isDownloadable("gopher://host/f"));
  EXPECT_FALSE(isDownloadable("http://host"));
}

}  // namespace
}  // namespace dl
