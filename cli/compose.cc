// muxbrisk-cli compose: the command line the window composes for a job and
// its inputs.
#include "core/command_text.h"
#include "cli/job_inputs.h"
#include "cli/subcommands.h"
#include "platform/encoding.h"

namespace cli {

const std::string kComposeUsage = std::string(
    "Usage: muxbrisk-cli compose JOB [INPUTS] [--batch-file]\n"
    "\n"
    "Prints the command line the window composes for the job (its number or its name)\n"
    "and the inputs, quoted for this system's shell, as a line to paste into a console.\n"
    "Every file the job's template names must be given. On Windows the window's\n"
    "command box shows the line of a batch file, where each percent sign of a name or\n"
    "title is doubled (%%); the line printed here has it once (%), as a console wants\n"
    "it. A cmd prompt reads the text between two percent signs as a variable even\n"
    "inside quotes, so a name or title that would take part in one is refused here.\n"
    "\n"
    "In a batch file, double every %: --batch-file prints the line that way.\n"
    "\n"
    "  --batch-file  print the line of a batch file instead: put it in a .bat file\n"
    "                and run that file; the window runs the same line\n"
    "\n") + inputOptionsHelp();

int runCompose(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions({{"batch-file", '\0', false}});
  auto parsed = parseArgs(args, options, error);
  // A bad command line and a bad job or input are reported as usage (status 2), while data.ini
  // that cannot be read is a failure (status 1).
  if (!parsed) return usageError("compose", error);
  const auto jobs = readJobs(error);
  if (!jobs) return failure("compose", error);
  // batch-file is a plain switch, so only its presence matters.
  const bool batchFile = parsed->values.count("batch-file") > 0;
  const core::LineForm form = batchFile ? core::LineForm::batchFile : core::LineForm::console;
  auto command = readJobCommand(*parsed, *jobs, error, form);
  if (!command) return usageError("compose", error);
  // A file the job's template uses but no option supplied stops composing; for job 1 with a used
  // file whose option is "video" and no path, the message is "job 1 needs --video FILE".
  for (const InputFile& f : command->files)
    if (f.used && f.path.empty())
      return usageError("compose", "job " + std::to_string(command->job.number) + " needs --" + std::string(f.option) +
                                       " FILE");
  if (!command->refusal.empty()) {
    std::string hint;
    // The hint appears only for the console form, and only when composeFor, called on the same job
    // and inputs without a form, reports no refusal.
    if (!batchFile && composeFor(command->job, command->inputs).refusal.empty())
      hint = " (a batch file carries it: --batch-file prints that line, and the window runs it)";
    err("muxbrisk-cli compose: " + command->refusal + "; nothing composed" + hint + "\n");
    return kFailure;
  }
  // The composed command is converted from GBK to UTF-8 before printing, and out() shows any byte
  // still not UTF-8 as \xNN, which the check below turns into a failure.
  const std::string line = platform::gbkToUtf8(command->command);
  out(line + "\n");
  // A name that is not UTF-8 is printed with its bytes as "\xNN": such a
  // line names other files when pasted, so it is not called a success.
  if (!isUtf8(line)) {
    err("muxbrisk-cli compose: a name holds bytes that are not UTF-8, shown as \\xNN; the line cannot be pasted "
        "as printed ('muxbrisk-cli run' takes such names as they are)\n");
    return kFailure;
  }
  return kSuccess;
}

}  // namespace cli
