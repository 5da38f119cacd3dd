/*
 * Implements the certificate name rules. A host is checkable only when every byte is printable
 * ASCII. A plain pattern must equal the host, ignoring ASCII case. A "*." pattern matches when the
 * host's text after its first dot equals the rest.
 */
#include "platform/tls_names.h"

#include <algorithm>

#include "text/ascii.h"

namespace platform {

namespace {

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  const auto same = [](char x, char y) { return text::toLowerAscii(x) == text::toLowerAscii(y); };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same);
}

// Labels separated by single dots, none empty.
bool hasOnlyWholeLabels(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.back() != '.' && name.find("..") == std::string_view::npos;
}

}  // namespace

bool isCheckableHostName(std::string_view host) {
  // c > 0x20 rules out space and control bytes. c < 0x7f rules out DEL and every byte of a UTF-8
  // sequence.
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

bool certificateNameMatches(std::string_view pattern, std::string_view host) {
  // A host holding '*' never matches, so "*.a.test" does not match itself.
  if (!isCheckableHostName(pattern) || !isCheckableHostName(host) || host.find('*') != std::string_view::npos) {
    return false;
  }
  if (pattern.substr(0, 2) != "*.") {
    return pattern.find('*') == std::string_view::npos && equalIgnoringCase(pattern, host);
  }
  // Two labels or more after the wildcard, and no other wildcard.
  const std::string_view rest = pattern.substr(2);
  if (rest.find('*') != std::string_view::npos || !hasOnlyWholeLabels(rest) ||
      rest.find('.') == std::string_view::npos) {
    return false;
  }
  const size_t dot = host.find('.');
  // Only the first dot is used. For "c.b.a.test" the remainder "b.a.test" differs from "a.test",
  // so the wildcard stands for one label only. dot > 0 rejects ".a.test".
  return dot != std::string_view::npos && dot > 0 && equalIgnoringCase(host.substr(dot + 1), rest);
}

}  // namespace platform
