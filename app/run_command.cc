#include "app/run_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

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

// A word of a line: where it starts and where it ends.
using Span = std::pair<size_t, size_t>;

std::string_view span(std::string_view line, Span s) { return line.substr(s.first, s.second - s.first); }

// The words of one line as `shell` separates them: blanks outside its
// quotes end a word, and a line's closing carriage return is no part of it.
std::vector<Span> wordsOf(std::string_view line, core::Shell shell) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::vector<Span> words;
  core::QuoteTracker quotes(shell);
  size_t wordStart = std::string_view::npos;
  for (size_t i = 0; i < line.size();) {
    const size_t n = text::gbkCharacterLength(line, i);
    const bool blank = quotes.context() == core::QuoteContext::none && (line[i] == ' ' || line[i] == '\t');
    if (blank && wordStart != std::string_view::npos) {
      words.emplace_back(wordStart, i);
      wordStart = std::string_view::npos;
    } else if (!blank && wordStart == std::string_view::npos) {
      wordStart = i;
    }
    quotes.feed(line.substr(i, n));
    i += n;
  }
  if (wordStart != std::string_view::npos) words.emplace_back(wordStart, line.size());
  return words;
}

}  // namespace

std::string withOverwrite(std::string_view command, core::Shell shell) {
  std::string out;
  while (true) {
    const size_t lineEnd = command.find('\n');
    std::string line(command.substr(0, lineEnd));
    const std::vector<Span> words = wordsOf(line, shell);
    std::string_view program = words.empty() ? std::string_view() : span(line, words[0]);
    while (program.starts_with('@')) program.remove_prefix(1);
    if (namesFfmpeg(program)) {
      // A template's -n (never replace) would make ffmpeg refuse the -y
      // beside it and end the run: the user has just chosen to replace, so
      // each -n the shell hands ffmpeg as it stands gives way to -y.
      bool overwrites = false;
      for (size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = span(line, words[i]);
        const bool never = word == "-n";
        overwrites = overwrites || never || word == "-y";
        if (never) line[words[i].first + 1] = 'y';
      }
      if (!overwrites) line.insert(words[0].second, " -y");
    }
    out += line;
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
