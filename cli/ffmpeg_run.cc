#include "cli/ffmpeg_run.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/child_process.h"
#include "platform/encoding.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

struct Stamp {
  uintmax_t size;
  fs::file_time_type time;
  bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const fs::path& p) {
  std::error_code e1, e2;
  const auto size = fs::file_size(p, e1);
  const auto time = fs::last_write_time(p, e2);
  if (e1 || e2) return std::nullopt;
  return Stamp{size, time};
}

}  // namespace

fs::path nativePath(const std::string& gbk) { return fs::path(platform::gbkToWide(gbk)); }

RunOutcome runFfmpeg(const std::vector<std::string>& argv, const std::string& output,
                     const std::function<void(double)>& onProgress) {
  RunOutcome outcome;
  std::vector<std::string> args = argv;
  const std::string watch[] = {"-progress", "pipe:1", "-nostats", "-v", "error"};
  args.insert(args.begin() + 1, std::begin(watch), std::end(watch));
  const fs::path out = nativePath(output);
  const auto before = stampOf(out);

  std::string pending;
  auto result = platform::runChild(args, [&](std::string_view piece) {
    pending += piece;
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      const std::string line = pending.substr(0, nl);
      const std::string key = "out_time_us=";
      if (line.rfind(key, 0) != 0) continue;
      // "N/A" before the first frame.
      const char* text = line.c_str() + key.size();
      char* end = nullptr;
      const double us = std::strtod(text, &end);
      if (end != text) onProgress(us / 1e6);
    }
  });
  outcome.started = result.started;
  outcome.errors = result.errors;
  outcome.succeeded = result.started && result.exitCode == 0;
  if (!outcome.succeeded) {
    const auto after = stampOf(out);
    std::error_code ignored;
    if (after && (!before || !(*before == *after))) outcome.removedBroken = fs::remove(out, ignored);
  }
  return outcome;
}

std::string progressBar(double fraction, int cells) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int full = static_cast<int>(fraction * cells + 0.5);
  return "[" + std::string(full, '#') + std::string(cells - full, '.') + "] " +
         std::to_string(static_cast<int>(fraction * 100 + 0.5)) + "%";
}

}  // namespace cli
