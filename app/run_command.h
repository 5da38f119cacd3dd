#pragma once
// The command a run takes when the composed output file is already there:
// either ffmpeg is told to replace it, or the output moves to a numbered name.
#include <string>
#include <string_view>

namespace app {

// The command with ffmpeg's "-y" (replace the output without asking) after
// the program of every line whose program is ffmpeg (any folder, any case,
// with or without ".exe") and which has no "-y" yet. Other lines stay as
// they are.
std::string withOverwrite(std::string_view command);

// The output path with "(n)" before the extension of its file name:
// "D:\v\a_out.mkv" and 1 give "D:\v\a_out(1).mkv"; a name without an
// extension gets it at the end. GBK: a second byte that looks like a
// separator or a dot is not one.
std::string numberedOutput(std::string_view output, int n);

}  // namespace app
