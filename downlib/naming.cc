#include "downlib/naming.h"

#include "downlib/settings.h"
#include "downlib/url.h"
#include "platform/path.h"

namespace dl {

namespace {

bool isSeparator(char c) { return c == '/' || c == platform::kPathSeparator; }

// Position just after the last separator, stepping over two-byte GBK
// characters (whose trail byte may be a backslash).
size_t afterLastSeparator(std::string_view path) {
  size_t last = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c >= 0x81 && i + 1 < path.size()) {
      ++i;
    } else if (isSeparator(path[i])) {
      last = i + 1;
    }
  }
  return last;
}

}  // namespace

bool isDirectoryPath(std::string_view localPath) {
  return !localPath.empty() && afterLastSeparator(localPath) == localPath.size();
}

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name[0] == '.') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x81 && i + 1 < name.size()) {
      ++i;  // a two-byte character
      continue;
    }
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view("/\\<>:\"|?*").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<std::string> nameFromTarget(std::string_view target) {
  const size_t slash = target.rfind('/');
  const std::string name = decodeUrlPath(slash == std::string_view::npos ? target : target.substr(slash + 1));
  if (!isSafeFileName(name)) return std::nullopt;
  return name;
}

std::optional<std::string> nextAutomaticName(std::string_view path) {
  const size_t nameAt = afterLastSeparator(path);
  const std::string_view directory = path.substr(0, nameAt);
  const std::string_view name = path.substr(nameAt);
  const size_t dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  std::string next;
  const size_t open = name.find('(');
  if (!stem.empty() && stem.back() == ')' && open != std::string_view::npos && open < stem.size()) {
    const std::string_view inside = stem.substr(open + 1, stem.size() - open - 2);
    if (inside.empty() || inside.size() > 2) return std::nullopt;
    bool digits = true;
    int n = 0;
    for (char c : inside) {
      digits = digits && c >= '0' && c <= '9';
      n = n * 10 + (c - '0');
    }
    if (digits && n != 0) {
      if (n + 1 >= 100) return std::nullopt;
      next = std::string(stem.substr(0, open + 1)) + std::to_string(n + 1) + ")";
    } else {
      next = std::string(stem);
    }
  } else {
    next = std::string(stem) + "(1)";
  }
  std::string result = std::string(directory) + next + std::string(extension);
  if (result.size() > kMaxLocalPath) return std::nullopt;
  return result;
}

}  // namespace dl
