#pragma once
// A job and its inputs as compose, check and run take them: JOB, then
// --video F, --cover F, --audio1 F --audio1-lang L --audio1-title T, the same
// for audio2, subtitle1 and subtitle2, and --output F. A language or title not
// given is the window's preset, so the command is the one the window composes.
#include <optional>
#include <string>
#include <vector>

#include "core/command_text.h"
#include "cli/command.h"
#include "cli/job_file.h"

namespace cli {

// The input options, followed by `extra`.
std::vector<Option> inputOptions(std::initializer_list<Option> extra = {});

// The help text's lines for the input options.
extern const std::string_view kInputOptionsHelp;

// One input file of a job, for checks and the table of results.
struct InputFile {
  char letter;              // scheme letter of its group
  std::string_view option;  // "video", "audio1", ...
  std::string path;         // GBK; empty when not given
  bool used = false;        // the template names its placeholder
};

struct JobCommand {
  Job job;
  core::CommandInputs inputs;  // GBK
  std::vector<InputFile> files;  // the groups the job takes, in order
  std::string command;        // GBK, composed for this build's shell in the form asked; empty when refused
  // Why the command was not composed (UTF-8): a value that holds a line
  // break, a NUL, another control byte or a broken character, or that the shell would not hand to
  // ffmpeg as one argument. Empty when it was.
  std::string refusal;
};

// Reads JOB (the one operand, one of `jobs`) and the input options. Bad usage
// (no job, an unknown one, more operands, an input the job does not take)
// gives nullopt with `error` saying which.
// The command is composed in `form`: the batch file's line, which check and
// run take, or the one a user pastes into a console.
std::optional<JobCommand> readJobCommand(const ParsedArgs& args, const std::vector<Job>& jobs, std::string& error,
                                         core::LineForm form = core::LineForm::batchFile);

// Composes the command for a job and inputs already read, or refuses it
// (JobCommand::refusal).
JobCommand composeFor(const Job& job, const core::CommandInputs& inputs,
                      core::LineForm form = core::LineForm::batchFile);

}  // namespace cli
