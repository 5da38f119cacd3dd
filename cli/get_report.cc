#include "cli/get_report.h"

#include <cstdio>

namespace cli {

namespace {

std::string speed(int64_t bytes, double seconds) {
  // A download that took no measurable time has no meaningful speed.
  if (seconds < 0.001) return "-";
  return humanBytes(static_cast<double>(bytes) / seconds) + "/s";
}

}  // namespace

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

std::string humanWait(int32_t ms) {
  if (ms < 1000) return std::to_string(ms) + " ms";
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
  return text;
}

std::string progressLine(int64_t received, int64_t total, double bytesPerSecond) {
  char text[160];
  if (total > 0) {
    const double percent = 100.0 * static_cast<double>(received) / static_cast<double>(total);
    std::string left = "--:--";
    if (bytesPerSecond > 0) {
      const long long seconds = static_cast<long long>(static_cast<double>(total - received) / bytesPerSecond);
      char t[32];
      std::snprintf(t, sizeof t, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
      left = t;
    }
    std::snprintf(text, sizeof text, "\r%5.1f%%  %s/s  %s of %s  %s left   ", percent,
                  humanBytes(bytesPerSecond).c_str(), humanBytes(static_cast<double>(received)).c_str(),
                  humanBytes(static_cast<double>(total)).c_str(), left.c_str());
  } else {
    std::snprintf(text, sizeof text, "\r%s/s  %s   ", humanBytes(bytesPerSecond).c_str(),
                  humanBytes(static_cast<double>(received)).c_str());
  }
  return text;
}

std::string retryLine(int64_t number, int32_t count, int32_t waitMs, const std::string& cause) {
  return "retrying " + std::to_string(number) + "/" + std::to_string(count) + " in " + humanWait(waitMs) + ": " +
         cause;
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
