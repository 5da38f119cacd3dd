#include "app/run_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "text/gbk_text.h"
#include "text/ascii.h"
#include "text/gbk.h"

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
      if (namesFfmpeg(line.substr(start, end - start))) {
        // A template's -n (never replace) would make ffmpeg refuse the -y
        // beside it and end the run: the user has just chosen to replace,
        // so each -n gives way to -y.
        std::string changed(line);
        bool replaced = false;
        for (size_t at = changed.find_first_not_of(" \t", end); at < changed.size();
             at = changed.find_first_not_of(" \t", at)) {
          const size_t wordEnd = firstWordEnd(changed, at);
          std::string_view word = std::string_view(changed).substr(at, wordEnd - at);
          if (word.ends_with('\r')) word.remove_suffix(1);
          if (word == "-n") {
            changed[at + 1] = 'y';
            replaced = true;
          }
          at = wordEnd;
        }
        if (!replaced && !hasWord(changed, "-y")) changed.insert(end, " -y");
        out += changed;
        line = {};
      }
    }
    out.append(line);
    if (lineEnd == std::string_view::npos) break;
    out += '\n';
    command.remove_prefix(lineEnd + 1);
  }
  return out;
}

std::string withProgress(std::string_view command, const std::string& file, core::Shell shell) {
  const size_t start = command.find_first_not_of(" \t@");
  if (start == std::string_view::npos) return std::string(command);
  const size_t end = firstWordEnd(command, start);
  const std::string quoted = core::quoteValue(file, shell, core::QuoteContext::none, false);
  std::string inserted = " -progress ";
  if (shell == core::Shell::cmd) {
    // cmd reads the whole line: the path's percent signs and what it sees
    // outside its quotes are escaped for the state it is in there.
    core::CmdLine line;
    const std::string before = std::string(command.substr(0, end)) + inserted;
    for (size_t i = 0; i < before.size();) {
      const size_t n = text::gbkCharacterLength(before, i);
      line.feed(std::string_view(before).substr(i, n));
      i += n;
    }
    inserted += line.escape(quoted);
  } else {
    inserted += quoted;
  }
  inserted += " -nostats";
  return std::string(command.substr(0, end)) + inserted + std::string(command.substr(end));
}

std::optional<double> progressSeconds(std::string_view progress) {
  constexpr std::string_view key = "out_time_us=";
  std::optional<double> last;
  size_t start = 0;
  while (start < progress.size()) {
    size_t end = progress.find('\n', start);
    if (end == std::string_view::npos) end = progress.size();
    const std::string_view line = progress.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(key)) continue;
    // "N/A" before the first frame: an earlier value, if any, holds.
    int64_t us = 0;
    const char* first = line.data() + key.size();
    const auto [stop, error] = std::from_chars(first, line.data() + line.size(), us);
    if (error == std::errc() && stop != first && us >= 0) last = static_cast<double>(us) / 1e6;
  }
  return last;
}

std::string clockText(double seconds) {
  const int64_t s = seconds > 0 ? static_cast<int64_t>(seconds + 0.5) : 0;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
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
