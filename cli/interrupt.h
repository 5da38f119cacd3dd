#pragma once
// Ctrl+C, SIGTERM and SIGHUP in run and batch, Ctrl+C in get: instead of
// ending the program at once, they set a flag that stops ffmpeg, ffprobe or
// the downloads, so that the program can tidy up and say what it stopped.
#include <atomic>

namespace cli {

// From now on Ctrl+C (SIGINT; a console's Ctrl+C or Ctrl+Break on Windows),
// SIGTERM and SIGHUP set the flag instead of ending the process.
void stopOnInterrupt();

// From now on Ctrl+C alone sets the flag (get: SIGTERM and SIGHUP end it at
// once, as they end curl and wget, leaving the partial file and its record
// for -c); returns the flag.
const std::atomic<bool>& stopOnCtrlC();

// The flag; true once a stop was asked for.
const std::atomic<bool>& interruptFlag();

// The exit status that tells the first stop asked for: 130 for Ctrl+C, 143
// for SIGTERM, 129 for SIGHUP (128 and the signal's number, as shells say).
int stopStatus();

}  // namespace cli
