#pragma once
// The lines `muxbrisk-cli get` writes: progress, retries, each download's
// outcome and the summary of several. Plain functions of numbers, UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// The URL as it may be shown: a password in it masked ("ftp://u:******@h/"),
// as the log masks the FTP PASS command.
std::string shownUrl(const std::string& url);

// 0 B, 512 B, 1.5 KiB, 445.0 MiB, 1.0 GiB.
std::string humanBytes(double bytes);

// Seconds as "0.004 s", "0.25 s", "2.3 s", "75 s".
std::string humanSeconds(double seconds);

// A wait in milliseconds as "2 s", "1.5 s", "10 ms".
std::string humanWait(int64_t ms);

// "\r 42.0%  1.2 MiB/s  3.0 MiB of 7.1 MiB  0:00:03 left" (without a
// known total: speed and bytes only), at most `columns` - 1 characters after
// the "\r": the parts that do not fit are left out from the end, so that a
// terminal never wraps it.
std::string progressLine(int64_t received, int64_t total, double bytesPerSecond, int columns = 80);

// The progress of several downloads at once: "\r3 of 10 done  4.2 MiB/s
// 12.3 MiB", fitted to `columns` as progressLine is.
std::string severalLine(size_t done, size_t count, int64_t received, double bytesPerSecond, int columns = 80);

// The speed of a download over the last seconds, as curl and wget show it:
// fed the bytes received so far at moments (seconds from any start), it
// tells the bytes per second between the oldest sample of the window and
// the newest, so that a server sending steadily reads steadily.
class SpeedMeter {
 public:
  explicit SpeedMeter(double windowSeconds = 5) : window_(windowSeconds) {}
  void add(double seconds, int64_t received);
  // A count lower than the last starts the meter afresh.
  // 0 until two samples lie apart.
  double bytesPerSecond() const;

 private:
  struct Sample {
    double seconds;
    int64_t received;
  };
  double window_;
  std::vector<Sample> samples_;
};

// "retrying 2/5 in 2 s: connection refused"; with what the server asked for
// (serverMs >= 0, Retry-After), that it asked, and when the wait is less,
// that --retry-max-wait cut it.
std::string retryLine(int64_t number, int32_t count, int64_t waitMs, int64_t serverMs, const std::string& cause);

// "Saved NAME (1.0 GiB in 2.3 s, 445.0 MiB/s)"
std::string savedLine(const std::string& name, int64_t bytes, double seconds);

// "3 downloads: 2 saved, 1 failed (1.2 MiB in 3.4 s, 350.0 KiB/s)"
std::string summaryLine(int saved, int failed, int64_t bytes, double seconds);

}  // namespace cli
