#pragma once
// update1.bat: the script that ends the running program, puts the new
// executable in place of the old one and starts it.
#include <string>
#include <string_view>

namespace app {

// The name the new executable is downloaded under, beside the old one.
inline constexpr std::string_view kDownloadName = "update.exe.tmp";
inline constexpr std::string_view kScriptName = "update1.bat";

// The script's seven lines, CR LF between them, none after the last. Paths
// are full (`directory`, the executable's own, without a trailing
// separator), so the script acts on the program's folder whatever folder
// is current; each path or name is a batch word (text::cmd::batchWord):
// quoted for the command interpreter when it needs it, a per cent sign
// doubled. `downloadName` is the name the download was actually written
// under in that folder (the engine may have renamed it, e.g.
// "update(1).exe.tmp").
std::string replacementScript(std::string_view directory, std::string_view exeName, std::string_view downloadName,
                              char separator);

// Whether the script can name `path` (a file of the program's folder) so
// that its commands act on that file and no other: no control byte (a line
// end would start a line of its own), no double quote (a batch word holds
// none), and, where the separator is not '\', no '\': the batch interpreter
// of Linux takes every '\' for a separator, so "Del" would act elsewhere.
bool scriptCanName(std::string_view path, char separator);

}  // namespace app
