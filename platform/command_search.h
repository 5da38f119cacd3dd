#pragma once
// Whether a console program that a run names by its bare name (ffmpeg) will
// be found when the run starts, and what the user does to have one.
#include <optional>
#include <string>

namespace platform {

// Where the command interpreter of a run would find `name` (GBK), or nullopt.
// Windows: the program's own folder (where runs start), then each folder of
// PATH, trying the name as it is and with each extension of PATHEXT (.COM,
// .EXE, .BAT, .CMD when it is not set). Linux: each folder of PATH, an
// executable file only. A name with a path separator is looked at as it is.
std::optional<std::string> findCommand(const std::string& name);

// What the user does to have the missing ffmpeg and ffprobe (GBK lines):
// Windows: put ffmpeg.exe and ffprobe.exe beside the program, in the folder
// it names; Linux: install the ffmpeg package, which holds both.
std::string howToGetFfmpeg();

}  // namespace platform
