#pragma once
// The check that check, run and batch make before anything runs: the
// shared pre-flight check (media/check.h) of a job's composed command, with
// ffprobe, or the refusal that kept it from being composed; and with --fix,
// the check's cures (media/cures.h) applied to this run's command.
#include <optional>
#include <string>
#include <vector>

#include "cli/job_inputs.h"
#include "media/check.h"
#include "media/cures.h"
#include "media/finding_texts.h"

namespace cli {

using Preflight = media::Checked;

// With `overwrite` an existing output is only a warning.
Preflight preflight(const JobCommand& command, bool overwrite = false);

// --fix cures the errors that have a cure; --fix=all the warnings' too.
inline constexpr Option kFixOption{"fix", '\0', true, true};
extern const std::string_view kFixHelp;

// Reads --fix into `level` (nullopt without it); false with `error` for a
// value other than "all".
bool readFixLevel(const ParsedArgs& args, std::optional<media::CureLevel>& level, std::string& error);

// `command` and its check `p` cured at `level`: the command's line becomes
// the cured one (its record then names what was run), `p` its check.
// Returns the cures applied, one line each ("cure: ..."), or the refusal of a
// cured line that would not split back into its arguments.
std::string cureCommand(JobCommand& command, Preflight& p, media::CureLevel level, bool overwrite);

}  // namespace cli
