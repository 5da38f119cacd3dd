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

// A protocol and security the table has no row for is none of the others:
// no session is made for it (before, FTP over TLS got an HTTP session), and
// asking for its row as one that must exist throws.
TEST(SchemeTable, APairWithoutARowHasNoSchemeAndNoSession) {
  EXPECT_EQ(findScheme(Protocol::ftp, true), nullptr);
  EXPECT_EQ(findScheme(Protocol::rtsp, true), nullptr);
  EXPECT_EQ(findScheme(Protocol::ftp), &kSchemes[1]);
  EXPECT_THROW(schemeOf(Protocol::ftp, true), std::logic_error);
  UrlParts ftps;
  ftps.protocol = Protocol::ftp;
  ftps.secure = true;
  ftps.hostPart = "host";
  ftps.path = "/f";
  TaskParam param;
  param.url = "ftp://host/f";
  EXPECT_EQ(makeProtocolSession(param, ftps), nullptr);
}

}  // namespace
}  // namespace dl
