// muxbrisk-cli jobs: the job list of data.ini with each job's inputs, note and
// template.
#include "cli/command.h"
#include "cli/job_file.h"
#include "cli/subcommands.h"
#include "platform/encoding.h"

namespace cli {

// The usage text printed for 'jobs --help'.
const std::string_view kJobsUsage =
    "Usage: muxbrisk-cli jobs\n"
    "\n"
    "Lists the jobs of the data.ini beside the program (the window's file): each job's\n"
    "number and name, the inputs its scheme takes, its note and its command template.\n";

// Any argument is bad usage, and a data.ini that cannot be found or read fails with configFile's
// message. The texts are GBK in the file and converted for the console field by field. A job
// without a note skips that line, and the whole list goes out in one call.
int runJobs(const std::vector<std::string>& args) {
  if (!args.empty()) return usageError("jobs", "takes no arguments");
  std::string error;
  const auto jobs = readJobs(error);
  if (!jobs) return failure("jobs", error);
  std::string text;
  for (const Job& job : *jobs) {
    text += std::to_string(job.number) + "  " + platform::gbkToUtf8(job.name) + "\n";
    text += "    scheme:   " + platform::gbkToUtf8(job.scheme) + " (" + schemeInWords(job) + ")\n";
    if (!job.note.empty()) text += "    note:     " + platform::gbkToUtf8(job.note) + "\n";
    text += "    template: " + platform::gbkToUtf8(job.commandTemplate) + "\n";
  }
  out(text);
  return kSuccess;
}

}  // namespace cli
