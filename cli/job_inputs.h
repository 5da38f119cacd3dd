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

// Where run, check and batch put an output: --output-dir DIR and --format
// EXT, one list of each for the options and their help.
inline constexpr Option kOutputDirOption{"output-dir", '\0', true};
inline constexpr Option kFormatOption{"format", '\0', true};
extern const std::string_view kOutputPlaceHelp;

// The output formats --format takes: the extensions ffmpeg chooses the
// container by.
inline constexpr std::string_view kFormats[] = {"mp4", "mkv", "mov", "m4v", "webm", "avi", "ts",
                                                "flv", "mp3", "m4a", "mka"};

// `output` (GBK) with its extension replaced by `format` (when not empty)
// and put into `folder` (when not empty) under its own name.
std::string placedOutput(const std::string& output, const std::string& folder, const std::string& format);

// Reads --output-dir and --format; false with `error` for a format not in
// kFormats, or an empty folder.
bool readOutputPlace(const ParsedArgs& args, std::string& folder, std::string& format, std::string& error);

// The input options, followed by `extra`.
std::vector<Option> inputOptions(std::initializer_list<Option> extra = {});

// The help text's lines for the input options.
std::string inputOptionsHelp();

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
  // Subtitle files (GBK, as in `inputs`) whose streams get the forced
  // disposition: batch's "NAME.forced.srt".
  std::vector<std::string> forced;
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
