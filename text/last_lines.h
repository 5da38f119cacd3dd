#pragma once
// The end of a program's output, as the window shows it when a run has
// ended: the gathered output of a run without a console, or ffmpeg's log.
#include <string>
#include <string_view>

namespace text {

// The last `count` lines of `output` that hold more than blanks; a line ends
// at LF or at CR (a progress line that is rewritten counts as its last
// form), and a line longer than `width` bytes keeps its last `width` bytes
// (cut at a UTF-8 character boundary).
std::string lastLines(std::string_view output, size_t count, size_t width = 200);

}  // namespace text
