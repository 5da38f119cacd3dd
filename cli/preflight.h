#pragma once
// The check that check, run and batch make before anything runs: the
// shared pre-flight check (media/check.h) of a job's composed command, with
// ffprobe, or the refusal that kept it from being composed.
#include <string>
#include <vector>

#include "cli/job_inputs.h"
#include "media/check.h"
#include "media/finding_texts.h"

namespace cli {

using Preflight = media::Checked;

// With `overwrite` an existing output is only a warning.
Preflight preflight(const JobCommand& command, bool overwrite = false);

}  // namespace cli
