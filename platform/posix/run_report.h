#pragma once
// A batch file run from the program's window has no console when no
// terminal emulator is installed. Its output is then gathered instead, and
// when it ends the window backend is told how it ended, so that a person
// learns of a failure (and of ffmpeg's questions, which get no answer)
// instead of finding nothing.
#include <functional>
#include <string>
#include <string_view>

namespace platform::posix {

struct RunEnd {
  int exitCode = 0;     // the batch's exit code, or the signal that ended it
  bool killed = false;  // ended by signal `exitCode`
  std::string lastLines;  // UTF-8, lines joined with '\n'
  std::string output;     // GBK: the file a successful run made, when named
};
using RunEndReport = std::function<void(const RunEnd&)>;

// Set by the window backend; called on a thread of its own when such a run
// ends. Without one, such a run writes to this program's own output.
void setRunEndReport(RunEndReport report);
RunEndReport runEndReport();

// The last `count` lines of `output` that hold more than blanks; a line ends
// at LF or at CR (a progress line that is rewritten counts as its last
// form), and a line longer than `width` bytes keeps its last `width` bytes
// (cut at a UTF-8 character boundary).
std::string lastLines(std::string_view output, size_t count, size_t width = 200);

// What the window says about the end of a run (GBK).
std::string runEndCaption();
std::string runEndMessage(const RunEnd& end);

}  // namespace platform::posix
