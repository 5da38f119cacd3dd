/*
 * Reads what `ffmpeg -version` prints into an FfmpegVersion and keeps the result for the installed
 * ffmpeg. parseFfmpegVersion takes the name from the first "ffmpeg version" line, and the major
 * and minor from the first libavformat line that parses. ffmpegOnHand runs the program once behind
 * a once_flag and parses its output, so later calls return the same object.
 */
#include "media/ffmpeg_version.h"

#include <mutex>

#include "media/probe.h"
#include "platform/child_process.h"
#include "text/lines.h"

namespace media {

namespace {

// A number at `at` (blanks before it skipped); -1 when there is none.
int numberAt(std::string_view text, size_t& at) {
  while (at < text.size() && text[at] == ' ') ++at;
  // n starts at -1 to mean no digit was seen. The guard stops after six digits and leaves any
  // further digits unread, so a following '.' check fails.
  int n = -1;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && n < 100000)
    n = (n < 0 ? 0 : n * 10) + (text[at++] - '0');
  return n;
}

}  // namespace

FfmpegVersion parseFfmpegVersion(std::string_view text) {
  FfmpegVersion v;
  text::forEachLine(text, [&](std::string_view line) {
    const std::string_view named = "ffmpeg version ", format = "libavformat ";
    // Only the first "ffmpeg version" line sets the name.
    if (line.starts_with(named) && v.name.empty()) {
      line.remove_prefix(named.size());
      // The name runs to the next space, or to the line's end when there is none.
      v.name = std::string(line.substr(0, line.find(' ')));
    } else if (line.starts_with(format) && !v.known) {
      size_t at = format.size();
      const int major = numberAt(line, at);
      // The dot must follow the major directly; the blanks after it, as in "58. 24", are skipped
      // by numberAt.
      if (major < 0 || at >= line.size() || line[at] != '.') return;
      ++at;
      const int minor = numberAt(line, at);
      if (minor < 0) return;
      // Both numbers are stored only once both parse. A broken line leaves known false, and a
      // later libavformat line can still set it.
      v.formatMajor = major;
      v.formatMinor = minor;
      v.known = true;
    }
  });
  return v;
}

const FfmpegVersion& ffmpegOnHand() {
  static std::once_flag once;
  static FfmpegVersion version;
  // call_once makes concurrent first callers wait for a single run, and returns the cached version
  // afterwards.
  std::call_once(once, [] {
    std::string text;
    const auto run = platform::runChild(
        {"ffmpeg", "-version"},
        [&](std::string_view piece) {
          // Stops appending once 65536 characters are held; the piece that crosses the mark is
          // still taken whole.
          if (text.size() < 65536) text += piece;
        },
        nullptr, kProbeLimit);
    // A failed start, a nonzero exit or a timeout leaves the default, known false.
    if (run.started && run.exitCode == 0 && !run.timedOut) version = parseFfmpegVersion(text);
  });
  return version;
}

}  // namespace media
