// The certificate name rules that both TLS backends follow; the same cases
// against real handshakes are in tests/download/https_download_test.cc.
#include "platform/tls_names.h"

#include <gtest/gtest.h>

#include <string_view>

#include "text/ascii.h"

namespace platform {
namespace {

using namespace std::string_view_literals;

// One pattern against one host, with the expected outcome. string_view keeps the embedded NUL
// bytes of the sv literals.
struct NameCase {
  std::string_view pattern;
  std::string_view host;
  bool matches;
};

// Covers case folding, a trailing dot, wildcard depth, wildcards that are partial, inner or on a
// one-label rest, a wildcard host, and empty text. Every case carrying a NUL, control, DEL, space
// or UTF-8 byte must fail.
constexpr NameCase kNameCases[] = {
    {"localhost", "localhost", true},
    {"LocalHost", "localhost", true},
    {"localhost", "LOCALHOST", true},
    {"localhost", "localhost.", false},
    {"other.test", "localhost", false},
    {"*.a.test", "b.a.test", true},
    {"*.A.Test", "B.a.test", true},
    {"*.a.test", "c.b.a.test", false},
    {"*.a.test", "a.test", false},
    {"*.a.test", ".a.test", false},
    {"*.test", "b.test", false},
    {"*.", "b.", false},
    {"*", "localhost", false},
    {"*.a..test", "b.a..test", false},
    {"b*.a.test", "bc.a.test", false},
    {"*b.a.test", "cb.a.test", false},
    {"b.*.test", "b.a.test", false},
    {"*.*.test", "b.a.test", false},
    {"*.a.test", "*.a.test", false},
    {"localhost\0.other.test"sv, "localhost", false},
    {"*.other.test", "localhost\0.other.test"sv, false},
    {"*.a.test", "b\x01.a.test", false},
    {"b\x7f.a.test", "b\x7f.a.test", false},
    {"b c.test", "b c.test", false},
    {"b\xc3\xbc.test", "b\xc3\xbc.test", false},
    {"*.a.test", "\xc3\xbc.a.test", false},
    {"", "", false},
};

TEST(TlsNames, CertificateNamesAgainstHosts) {
  for (const NameCase& c : kNameCases) {
    // One test walks all the cases, so the trace names the failing pattern and host.
    SCOPED_TRACE(testing::Message() << "pattern '" << c.pattern << "' host '" << c.host << "'");
    EXPECT_EQ(certificateNameMatches(c.pattern, c.host), c.matches);
  }
}

TEST(TlsNames, CheckableHostsArePrintableAscii) {
  // "::1" is checkable: only the bytes are judged here, not whether the text is a name or an
  // address.
  for (std::string_view host : {"localhost"sv, "b.a.test"sv, "127.0.0.1"sv, "::1"sv}) {
    EXPECT_TRUE(isCheckableHostName(host)) << host;
  }
  for (std::string_view host :
       {""sv, "local\0host"sv, "b\x1f.test"sv, "b .test"sv, "b\x7f.test"sv, "b\xc3\xbc.test"sv}) {
    // The host is logged through text::hexText because these hosts carry bytes that do not print.
    EXPECT_FALSE(isCheckableHostName(host)) << text::hexText(host);
  }
}

}  // namespace
}  // namespace platform
