/*
 * Looks up rows of the scheme table by name or by protocol, makes the session for a recognised
 * address, and names the downloadable schemes for a usage text.
 */
#include "downlib/schemes.h"

#include <vector>

#include "text/ascii.h"

namespace dl {

const Scheme* schemeNamed(std::string_view name) {
  // Rows hold lowercase text ending in "://", so the name is brought to that form before
  // comparing.
  const std::string text = text::lowerAscii(name) + "://";
  for (const Scheme& s : kSchemes)
    if (s.text == text) return &s;
  return nullptr;
}

std::unique_ptr<ProtocolSession> makeProtocolSession(const TaskParam& param, const UrlParts& url) {
  const Scheme* scheme = findScheme(url.protocol, url.secure);
  // Null both when no row has this protocol and security and when the row has no factory.
  return scheme && scheme->makeSession ? scheme->makeSession(param, url) : nullptr;
}

bool isDownloadable(std::string_view url) {
  const std::optional<UrlParts> parts = recognizeUrl(url);
  const Scheme* scheme = parts ? findScheme(parts->protocol, parts->secure) : nullptr;
  return scheme && scheme->makeSession != nullptr;
}

std::string downloadableSchemes() {
  // A secure scheme is named right after the first plain one of its
  // protocol.
  std::vector<std::string_view> names;
  for (const Scheme& plain : kSchemes) {
    if (!plain.makeSession || plain.secure) continue;
    names.push_back(plain.text);
    if (&plain != &schemeOf(plain.protocol)) continue;
    for (const Scheme& secure : kSchemes)
      if (secure.secure && secure.protocol == plain.protocol && secure.makeSession) names.push_back(secure.text);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace dl
