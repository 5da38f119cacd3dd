#pragma once
// What the window says when a console run has ended.
#include <optional>
#include <string>
#include <string_view>

#include "platform/console_run.h"

namespace app {

inline constexpr std::string_view kRunEndCaption = "----> 运行结束 <----";

struct RunEndNotice {
  std::string text;  // GBK
  bool failed = false;  // shown with the error icon, else the information icon
};

// A run whose output was gathered (no console showed it) is always told of:
// how it ended, after a success the output it made (`output`, GBK, when the
// run is of the composed command), and its last lines. A run shown in a
// console, which may have closed by itself, is told of only when it
// succeeded and its output is there (`outputExists`), which the notice
// names. Nothing is said otherwise: a failure shows in its console, a
// command typed by hand has no output the window knows of, and where the
// system did not follow a run to its end, how it ended is not known.
std::optional<RunEndNotice> runEndNotice(const platform::ConsoleRunEnd& end, const std::string& output,
                                         bool outputExists);

}  // namespace app
