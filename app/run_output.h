#pragma once
// A run of a composed command whose output the window knows: ffmpeg writes a
// temporary file beside the output (media/partial_output.h) and its messages
// into a log beside that, the batch file adds ffmpeg's exit code to the log,
// and when the run's end arrives the window reads the temporary file with
// ffprobe and gives it the output's name only when ffmpeg succeeded and the
// streams are the intended ones. Otherwise the temporary file goes and the
// output (an existing one too) stays as it was. Paths are GBK.
#include <optional>
#include <string>
#include <string_view>

#include "app/run_end.h"
#include "core/shell_syntax.h"
#include "media/check.h"
#include "media/ffmpeg_plan.h"
#include "platform/console_run.h"

namespace app {

struct VerifiedRun {
  std::string output;   // the name the finished file takes
  std::string partial;  // the temporary file ffmpeg writes
  std::string log;      // ffmpeg's messages, then the line of its exit code
  std::string progress; // ffmpeg's progress, when the window follows it
  bool replace = false; // an existing output is replaced (the user said so)
  media::Plan plan;     // the streams the output is meant to hold
  media::Container container = media::Container::unknown;
};

// The log beside a temporary file: its name and ".log".
std::string logPathFor(const std::string& partial);

// When a run's console waits for a key at its end: always (so that what it
// shows can be read), only after a failure (auto-close), or never (a run
// shown in no console, where nobody could press one).
enum class PauseAt { end, failure, never };

// The batch text of a verified run of `command` (one ffmpeg line, composed
// for `shell`, writing to the temporary file): ffmpeg told to write its
// messages to `log` as well (FFREPORT), then its exit code appended to the
// log as a line "ffmpeg-exit=N", then "Pause" as `pause` says.
std::string verifiedBatchText(std::string_view command, const std::string& log, core::Shell shell, PauseAt pause);

// ffmpeg's exit code as the log's last "ffmpeg-exit=N" line says; nullopt
// when the line is not there (ffmpeg was ended, or its console closed,
// before it finished).
std::optional<int> loggedExitCode(std::string_view log);

// The run has ended: the temporary file is read with `prober` and takes the
// output's name when ffmpeg's exit code (from the log, else the run's own
// exit code where the system followed it) is 0 and everything holds; else it
// is removed. The
// log and the progress file are removed. The
// notice says which, with the output's name, or why not and ffmpeg's last
// lines. `stopped`: the user stopped the run.
RunEndNotice finishVerifiedRun(const VerifiedRun& run, const platform::ConsoleRunEnd& end, media::Prober& prober,
                               bool stopped = false);

}  // namespace app
