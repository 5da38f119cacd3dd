#pragma once
// The command a run takes when the composed output file is already there:
// either ffmpeg is told to replace it, or the output moves to a numbered name.
#include <optional>
#include <string>
#include <string_view>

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

// The command with ffmpeg told to write its progress to `file` as it goes
// ("-progress FILE -nostats" after the program of the line, which must name
// ffmpeg), written again from its arguments for `shell`; nullopt for a
// command that is not one such line.
std::optional<std::string> withProgress(std::string_view command, const std::string& file, core::Shell shell);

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
