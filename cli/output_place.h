#pragma once
// Where run and batch write: ffmpeg writes to a temporary name beside the
// output, which takes the output's name only once ffmpeg succeeded and the
// output was verified; a small record beside the output then says which job
// and command made it, so that batch can tell its own outputs from others'.
// Paths are GBK.
#include <string>
#include <string_view>
#include <vector>

#include "media/partial_output.h"

namespace cli {

// Removes the temporary files in `folder` that no live run claims: those a
// run left behind when it was killed. Returns their names (GBK, without
// folder).
std::vector<std::string> removeLeftovers(const std::string& folder);

// The record of an output: "NAME_out.mkv.muxbrisk".
std::string recordPathFor(const std::string& output);

// Who made an existing output, by its record: this job and command (with the
// size the output had when it was made), another, or no record at all.
enum class MadeBy { thisJob, other };
MadeBy madeBy(const std::string& output, std::string_view jobName, std::string_view command);

// Moves the finished temporary file to the output's name (replacing an
// existing one only with `overwrite`) and writes the record. On failure
// `error` says why (UTF-8) and the temporary file is removed.
bool placeOutput(const std::string& partial, const std::string& output, bool overwrite, std::string_view jobName,
                 std::string_view command, std::string& error);

}  // namespace cli
