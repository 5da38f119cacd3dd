#include "cli/get_report.h"

#include <algorithm>
#include <cstdio>

#include "downlib/url.h"

namespace cli {

namespace {

std::string speed(int64_t bytes, double seconds) {
  // A download that took no measurable time has no meaningful speed.
  if (seconds < 0.001) return "-";
  return humanBytes(static_cast<double>(bytes) / seconds) + "/s";
}

}  // namespace

std::string shownUrl(const std::string& url) { return dl::addressForLog(url); }

std::string humanBytes(double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string humanSeconds(double seconds) {
  char text[32];
  if (seconds < 0.1) {
    std::snprintf(text, sizeof text, "%.3f s", seconds);
  } else if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  } else if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    std::snprintf(text, sizeof text, "%.0f s", seconds);
  }
  return text;
}

std::string humanWait(int64_t ms) {
  if (ms < 1000) return std::to_string(ms) + " ms";
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000.0);
  return text;
}

namespace {

// "\r" and the parts, two blanks apart, as many from the first as fit in
// `columns` - 1 characters.
std::string fitted(const std::vector<std::string>& parts, int columns) {
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  std::string line;
  for (const std::string& part : parts) {
    const std::string next = line.empty() ? part : line + "  " + part;
    if (next.size() > room) break;
    line = next;
  }
  return "\r" + line;
}

}  // namespace

std::string severalLine(size_t done, size_t count, int64_t received, double bytesPerSecond, int columns) {
  return fitted({std::to_string(done) + " of " + std::to_string(count) + " done", humanBytes(bytesPerSecond) + "/s",
                 humanBytes(static_cast<double>(received))},
                columns);
}

std::string progressLine(int64_t received, int64_t total, double bytesPerSecond, int columns) {
  std::vector<std::string> parts;
  char text[64];
  if (total > 0) {
    const double percent = 100.0 * static_cast<double>(received) / static_cast<double>(total);
    std::snprintf(text, sizeof text, "%5.1f%%", percent);
    parts.push_back(text);
    parts.push_back(humanBytes(bytesPerSecond) + "/s");
    parts.push_back(humanBytes(static_cast<double>(received)) + " of " + humanBytes(static_cast<double>(total)));
    std::string left = "--:--";
    if (bytesPerSecond > 0) {
      const long long seconds = static_cast<long long>(static_cast<double>(total - received) / bytesPerSecond);
      std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
      left = text;
    }
    parts.push_back(left + " left");
  } else {
    parts.push_back(humanBytes(bytesPerSecond) + "/s");
    parts.push_back(humanBytes(static_cast<double>(received)));
  }
  return fitted(parts, columns);
}

void SpeedMeter::add(double seconds, int64_t received) {
  // Fewer bytes than before: the count was restarted (a download continued
  // from what an earlier run left is counted from there); so is the meter.
  if (!samples_.empty() && received < samples_.back().received) samples_.clear();
  samples_.push_back({seconds, received});
  // Keep one sample at or before the window's start, so that the window is
  // always covered whole.
  while (samples_.size() > 2 && samples_[1].seconds <= seconds - window_) samples_.erase(samples_.begin());
}

double SpeedMeter::bytesPerSecond() const {
  if (samples_.size() < 2) return 0;
  const Sample& first = samples_.front();
  const Sample& last = samples_.back();
  const double span = last.seconds - first.seconds;
  if (span <= 0) return 0;
  return std::max(0.0, static_cast<double>(last.received - first.received) / span);
}

std::string retryLine(int64_t number, int32_t count, int64_t waitMs, int64_t serverMs, const std::string& cause) {
  std::string line = "retrying " + std::to_string(number) + "/" + std::to_string(count) + " in " + humanWait(waitMs);
  if (serverMs >= 0 && serverMs <= waitMs) {
    line += " as the server asked (Retry-After)";
  } else if (serverMs > waitMs) {
    line += ", the most --retry-max-wait allows (the server's Retry-After asked for " + humanWait(serverMs) + ")";
  }
  return line + ": " + cause;
}

std::string savedLine(const std::string& name, int64_t bytes, double seconds) {
  return "Saved " + name + " (" + humanBytes(static_cast<double>(bytes)) + " in " + humanSeconds(seconds) + ", " +
         speed(bytes, seconds) + ")";
}

std::string summaryLine(int saved, int failed, int64_t bytes, double seconds) {
  return std::to_string(saved + failed) + " downloads: " + std::to_string(saved) + " saved, " +
         std::to_string(failed) + " failed (" + humanBytes(static_cast<double>(bytes)) + " in " +
         humanSeconds(seconds) + ", " + speed(bytes, seconds) + ")";
}

}  // namespace cli
