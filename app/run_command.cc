#include "app/run_command.h"

#include <algorithm>

#include "text/gbk_text.h"
#include "text/ascii.h"

namespace app {

namespace {

// Where the first word of `line` ends: blanks separate words, double quotes
// group blanks.
size_t firstWordEnd(std::string_view line, size_t from) {
  bool quoted = false;
  size_t i = from;
  for (; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
  }
  return i;
}

// Whether a program word names ffmpeg: its file name, quotes removed, is
// "ffmpeg" or "ffmpeg.exe" in any case.
bool namesFfmpeg(std::string_view word) {
  std::string name;
  for (char c : word)
    if (c != '"') name += text::toLowerAscii(c);
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name == "ffmpeg" || name == "ffmpeg.exe";
}

bool hasWord(std::string_view line, std::string_view word) {
  for (size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    const bool startsWord = at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t';
    const size_t end = at + word.size();
    const bool endsWord = end == line.size() || line[end] == ' ' || line[end] == '\t' || line[end] == '\r';
    if (startsWord && endsWord) return true;
  }
  return false;
}

}  // namespace

std::string withOverwrite(std::string_view command) {
  std::string out;
  while (true) {
    const size_t lineEnd = command.find('\n');
    std::string_view line = command.substr(0, lineEnd);
    const size_t start = line.find_first_not_of(" \t@");
    if (start != std::string_view::npos) {
      const size_t end = firstWordEnd(line, start);
      if (namesFfmpeg(line.substr(start, end - start)) && !hasWord(line, "-y")) {
        out.append(line.substr(0, end));
        out += " -y";
        line.remove_prefix(end);
      }
    }
    out.append(line);
    if (lineEnd == std::string_view::npos) break;
    out += '\n';
    command.remove_prefix(lineEnd + 1);
  }
  return out;
}

std::string numberedOutput(std::string_view output, int n) {
  using text::findTextReverse;
  const std::string text(output);
  const int nameStart = std::max(findTextReverse(text, "\\"), findTextReverse(text, "/"));
  const int dot = findTextReverse(text, ".");
  const std::string number = "(" + std::to_string(n) + ")";
  if (dot <= nameStart) return text + number;
  return text.substr(0, dot - 1) + number + text.substr(dot - 1);
}

}  // namespace app
