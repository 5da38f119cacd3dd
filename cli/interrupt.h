#pragma once
// Ctrl+C in run and batch: instead of ending the program at once, it sets a
// flag that stops ffmpeg, so that its temporary file can be removed and the
// program can say what it stopped.
#include <atomic>

namespace cli {

// From now on Ctrl+C (SIGINT; a console's Ctrl+C or Ctrl+Break on Windows)
// sets the flag instead of ending the process.
void stopOnInterrupt();

// The flag; true once Ctrl+C was pressed.
const std::atomic<bool>& interruptFlag();

}  // namespace cli
