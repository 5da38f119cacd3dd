#pragma once
// The check that check, run and batch make before anything runs: the
// command split into its arguments as the shell would, its inputs probed, and
// the findings.
#include <string>
#include <vector>

#include "cli/findings.h"
#include "cli/job_inputs.h"

namespace cli {

struct Preflight {
  std::vector<std::string> argv;   // the program and its arguments (GBK); empty when the line cannot be split
  std::vector<Probe> probes;       // per -i input
  std::vector<Finding> found;
};

// With `overwrite` an existing output is only a warning.
Preflight preflight(const JobCommand& command, bool overwrite = false);

}  // namespace cli
