#include "platform/socket.h"

#include "text/ascii.h"

namespace platform {

bool isDottedAddress(std::string_view host) {
  int parts = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t digits = 0;
    int value = 0;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
      value = value * 10 + (host[i] - '0');
      ++i;
      ++digits;
    }
    if (digits < 1 || digits > 3 || value > 255) return false;
    ++parts;
    if (i == host.size()) break;
    if (host[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

bool isIpv6Address(std::string_view host) {
  auto isHex = [](char c) { return text::hexValue(c) >= 0; };
  // A dotted IPv4 tail stands for the last two groups.
  int tailGroups = 0;
  const size_t lastColon = host.rfind(':');
  if (lastColon != std::string_view::npos && host.find('.', lastColon) != std::string_view::npos) {
    if (!isDottedAddress(host.substr(lastColon + 1))) return false;
    tailGroups = 2;
    host = host.substr(0, lastColon + 1);
    // "::1.2.3.4" keeps its "::"; "a:1.2.3.4" ends in ':' now: drop it.
    if (host.size() < 2 || host.substr(host.size() - 2) != "::") host.remove_suffix(1);
  }
  const size_t gap = host.find("::");
  if (gap != std::string_view::npos && host.find("::", gap + 1) != std::string_view::npos) return false;
  int groups = 0;
  // Counts the groups of one side of the gap (or of the whole text).
  auto countGroups = [&](std::string_view side) {
    if (side.empty()) return true;
    size_t i = 0;
    for (;;) {
      size_t digits = 0;
      while (i < side.size() && isHex(side[i])) ++i, ++digits;
      if (digits < 1 || digits > 4) return false;
      ++groups;
      if (i == side.size()) return true;
      if (side[i] != ':') return false;
      ++i;
      if (i == side.size()) return false;  // a single ':' at an end
    }
  };
  if (gap == std::string_view::npos) {
    return !host.empty() && countGroups(host) && groups + tailGroups == 8;
  }
  if (!countGroups(host.substr(0, gap)) || !countGroups(host.substr(gap + 2))) return false;
  return groups + tailGroups <= 7;
}

}  // namespace platform
