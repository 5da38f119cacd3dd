/*
 * Runs ffprobe with its flat writer and turns its key=value lines into a Probe: format.* keys go
 * into one map, and streams.stream.N.* keys go into the map of stream N. probeFile collects the
 * child's output and parses it, then sets readable and error from how the run ended. ffprobeAtHand
 * only checks that "ffprobe -version" starts and exits with 0.
 */
#include "media/probe.h"

#include "platform/child_process.h"
#include "text/lines.h"

namespace media {

namespace {

// A flat value: "text" with backslash escapes, or a bare number.
std::string unquote(std::string_view v) {
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    // A backslash counts only when a character other than the closing quote follows it. An escaped
    // n becomes a newline, and any other escaped character stands for itself, so \" gives ".
    if (v[i] == '\\' && i + 2 < v.size()) {
      ++i;
      out += v[i] == 'n' ? '\n' : v[i];
      continue;
    }
    out += v[i];
  }
  return out;
}

std::string firstLine(const std::string& text) {
  const size_t end = text.find_first_of("\r\n");
  return text.substr(0, end);
}

}  // namespace

int Probe::count(std::string_view type) const {
  int n = 0;
  for (const auto& s : streams)
    if (auto it = s.find("codec_type"); it != s.end() && it->second == type) ++n;
  return n;
}

Probe parseFlat(std::string_view text) {
  Probe p;
  const std::string_view streamPrefix = "streams.stream.", formatPrefix = "format.";
  bool broken = false;  // a stream index that is no number: nothing is readable
  text::forEachLine(text, [&](std::string_view line) {
    const size_t eq = line.find('=');
    if (broken || eq == std::string_view::npos) return;
    std::string_view key = line.substr(0, eq);
    std::string value = unquote(line.substr(eq + 1));
    if (key.starts_with(formatPrefix)) {
      p.format[std::string(key.substr(formatPrefix.size()))] = value;
    } else if (key.starts_with(streamPrefix)) {
      key.remove_prefix(streamPrefix.size());
      const size_t dot = key.find('.');
      if (dot == std::string_view::npos) return;
      size_t index = 0;
      for (char c : key.substr(0, dot)) {
        if (c < '0' || c > '9') {
          broken = true;
          return;
        }
        index = index * 10 + static_cast<size_t>(c - '0');
      }
      if (index > 4096) return;
      // Stream maps are placed by index, so a gap leaves empty maps: keys only for stream 2 give
      // three entries, the first two empty.
      if (p.streams.size() <= index) p.streams.resize(index + 1);
      p.streams[index][std::string(key.substr(dot + 1))] = value;
    }
  });
  p.readable = !broken && !p.format.empty();
  return p;
}

Probe probeFile(const std::string& path, const std::atomic<bool>* stop) {
  std::string output;
  auto result = platform::runChild(
      {"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "flat", path},
      [&](std::string_view piece) { output += piece; }, stop, kProbeLimit);
  Probe p = parseFlat(output);
  p.started = result.started;
  // This overrides parseFlat's readable: a nonzero exit, a timeout or a child that never started
  // makes the probe unreadable, even when format keys were parsed.
  p.readable = result.started && result.exitCode == 0 && !result.timedOut && !p.format.empty();
  if (!result.started)
    p.error = "ffprobe cannot be run (is it installed and on the PATH?)";
  else if (result.timedOut)
    p.error = "ffprobe did not answer within " + std::to_string(kProbeLimit.count()) + " s and was ended";
  else if (!p.readable)
    p.error = result.errors.empty() ? "ffprobe cannot read it" : firstLine(result.errors);
  return p;
}

bool ffprobeAtHand() {
  const auto result = platform::runChild({"ffprobe", "-version"}, [](std::string_view) {}, nullptr, kProbeLimit);
  return result.started && result.exitCode == 0;
}

}  // namespace media
