#pragma once
// The names a TLS server's certificate may carry, checked the same way by
// both backends: only plain ASCII names, subject alternative names only (no
// fallback to the subject's common name), and a wildcard only as the whole
// leftmost label of a name with two labels or more after it.
#include <string_view>

namespace platform {

// True when `host` can be checked against a certificate at all: not empty,
// and every byte a printable ASCII character (no NUL, no control byte, no
// space, nothing above 0x7e). Any other host matches no certificate.
bool isCheckableHostName(std::string_view host);

// A DNS name of a certificate against a host name, both checkable: equal
// ignoring ASCII case, or "*.rest" standing for exactly one label before
// "rest" when "rest" has two labels or more ("*.a.test" matches "b.a.test";
// "*.test" matches nothing). A '*' anywhere else matches nothing.
bool certificateNameMatches(std::string_view pattern, std::string_view host);

}  // namespace platform
