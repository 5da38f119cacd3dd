#pragma once
// A text's lines, as programs such as ffprobe write them on either system.
#include <cstddef>
#include <string_view>

namespace text {

// Calls `each` with every line of `text`, split at LF, a CR before the LF
// dropped.
template <typename Each>
void forEachLine(std::string_view text, Each&& each) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
  }
}

}  // namespace text
