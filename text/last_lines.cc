/*
 * Splits output at every CR or LF and keeps only the lines holding something other than blanks and
 * tabs. It joins the last count of those lines with LF, trimming each from the front to at most
 * width bytes.
 */
#include "text/last_lines.h"

#include <vector>

namespace text {

std::string lastLines(std::string_view output, size_t count, size_t width) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (line.find_first_not_of(" \t") != std::string_view::npos) lines.push_back(line);
    start = end + 1;
  }
  std::string out;
  for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (line.size() > width) {
      size_t cut = line.size() - width;
      while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
      line.remove_prefix(cut);
    }
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace text
