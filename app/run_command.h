#pragma once
// The command a run takes when the composed output file is already there:
// either ffmpeg is told to replace it, or the output moves to a numbered name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell_syntax.h"

namespace app {

// The command with ffmpeg's "-y" (replace the output without asking) after
// the program of every line whose program is ffmpeg (any folder, any case,
// with or without ".exe") and which has no "-y" yet; a "-n" (never replace)
// that ffmpeg reads as its option becomes the "-y" instead. Each line is
// read as `shell` reads it (core/shell_syntax.h) and such a line is written
// again from its arguments with core's quoting; other lines, and lines that
// need the shell itself, stay as they are.
std::string withOverwrite(std::string_view command, core::Shell shell);

// A run's command read into the arguments its program receives, when the
// program is ffmpeg and they name an input and an output: where the output
// stands among them is the last argument that is no option's value (-y and
// -n take none). The run's own changes (a numbered or temporary output, -y,
// -progress) are made to the arguments, and the line goes into the batch
// file once, written with core's quoting.
struct RunLine {
  std::vector<std::string> argv;  // the program first
  size_t outputAt = 0;            // argv[outputAt] is the output

  const std::string& output() const { return argv[outputAt]; }
};

// The run's line of a program and its arguments; nullopt when the program
// is not ffmpeg or the arguments name no input or no output.
std::optional<RunLine> runLineOf(std::vector<std::string> argv);

// The run's line of a command as `shell` reads it (core/shell_syntax.h): a
// single line, blanks and cmd's "@" before the program left out; nullopt for
// more than one line, a line that needs the shell itself, or one runLineOf
// refuses.
std::optional<RunLine> readRunLine(std::string_view command, core::Shell shell);

// ffmpeg told to replace its output: each -n (never replace) becomes -y, and
// a line with neither gets -y after the program.
void overwrite(RunLine& line);

// ffmpeg told to write its progress to `file` as it goes: "-progress FILE
// -nostats" after the program.
void followProgress(RunLine& line, const std::string& file);

// The line for `shell`'s batch file (core::lineOfArguments): nullopt when the
// shell would not hand an argument over as it is.
std::optional<std::string> lineText(const RunLine& line, core::Shell shell);

// The seconds of output ffmpeg has written, by the last "out_time_us=" of
// its progress text; nullopt before the first.
std::optional<double> progressSeconds(std::string_view progress);

// A time as the progress window shows it: "0:07", "12:34", "1:02:03".
std::string clockText(double seconds);

// The output path with "(n)" before the extension of its file name:
// "D:\v\a_out.mkv" and 1 give "D:\v\a_out(1).mkv"; a name without an
// extension gets it at the end. GBK: a second byte that looks like a
// separator or a dot is not one.
std::string numberedOutput(std::string_view output, int n);

}  // namespace app
