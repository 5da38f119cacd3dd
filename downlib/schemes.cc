#include "downlib/schemes.h"

#include <vector>

#include "text/ascii.h"

namespace dl {

const Scheme* schemeNamed(std::string_view name) {
  const std::string text = text::lowerAscii(name) + "://";
  for (const Scheme& s : kSchemes)
    if (s.text == text) return &s;
  return nullptr;
}

std::unique_ptr<ProtocolSession> makeProtocolSession(const TaskParam& param, const UrlParts& url) {
  const SessionFactory make = schemeOf(url.protocol, url.secure).makeSession;
  return make ? make(param, url) : nullptr;
}

bool isDownloadable(std::string_view url) {
  const std::optional<UrlParts> parts = recognizeUrl(url);
  return parts && schemeOf(parts->protocol, parts->secure).makeSession != nullptr;
}

std::string downloadableSchemes() {
  // A secure scheme is named right after the plain one of its protocol.
  std::vector<std::string_view> names;
  for (const Scheme& s : kSchemes) {
    if (!s.makeSession || s.secure) continue;
    names.push_back(s.text);
    for (const Scheme& t : kSchemes)
      if (t.secure && t.protocol == s.protocol && t.makeSession && &s == &schemeOf(s.protocol)) names.push_back(t.text);
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace dl
