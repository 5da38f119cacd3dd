/*
 * Turns a job name and the input options into a composed command. kInputs is built at compile time
 * from core::kInputKinds and pairs each option with its scheme letter and the CommandInputs member
 * it fills. inputOptions and inputOptionsHelp list those options, and readJobCommand reads them,
 * refusing any whose group the job's scheme lacks. Languages and titles start from the window's
 * presets, and --output-dir and --format may rewrite the derived output. composeFor then unquotes
 * and guards the paths before core::composeChecked builds the command or reports the fault that
 * refusalText puts into words.
 */
#include "cli/job_inputs.h"

#include <array>

#include "core/input_catalogue.h"
#include "platform/encoding.h"
#include "platform/path.h"
#include "text/gbk_text.h"

namespace cli {

namespace {

// Each option with the scheme letter of its group and its field: each
// input's file, then its language and title.
struct InputOption {
  std::string_view name;
  char letter;
  // A pointer to member, so one loop can write any field through inputs.*field.
  std::string core::CommandInputs::*field;
  std::string_view placeholder;
};
// The array is sized before the lambda fills it, on the count of kFields less one. Each file
// option and each language or title with a placeholder take one slot.
constexpr size_t kInputOptionCount = core::kFields.size() - 1;  // all but the output
constexpr std::array<InputOption, kInputOptionCount> kInputs = [] {
  std::array<InputOption, kInputOptionCount> options{};
  size_t n = 0;
  for (const core::InputKind& k : core::kInputKinds) {
    options[n++] = {k.option, k.letter, k.member, k.placeholder};
    // A text with an empty placeholder adds no option, so a group brings one, two or three
    // options.
    for (const core::InputText* t : {&k.language, &k.title})
      if (!t->placeholder.empty()) options[n++] = {t->option, k.letter, t->member, t->placeholder};
  }
  return options;
}();

// What the console calls the field of a refused composition.
std::string fieldName(std::string_view placeholder, const core::CommandInputs& inputs) {
  // {o} is the output's placeholder and has no entry in kInputs. When no output was given, the
  // message points at the video it is derived from.
  if (placeholder == "{o}") return inputs.output.empty() ? "the output path (from --video)" : "--output";
  for (const InputOption& i : kInputs)
    if (i.placeholder == placeholder) return "--" + std::string(i.name);
  // A placeholder that belongs to no option is shown as written.
  return std::string(placeholder);
}

std::string refusalText(const core::CommandFault& fault, const core::CommandInputs& inputs) {
  const std::string field = fieldName(fault.placeholder, inputs);
  switch (fault.kind) {
    case core::CommandFault::Kind::lineBreak:
      return field + " holds a line break, where the shell would start another command";
    case core::CommandFault::Kind::zeroByte:
      return field + " holds a NUL byte, where the command line would end";
    case core::CommandFault::Kind::controlCharacter:
      return field + " holds a control character, which a terminal would act on";
    case core::CommandFault::Kind::brokenCharacter:
      return field + " holds a byte that starts no whole character";
    case core::CommandFault::Kind::notWhole:
      return field + " would not reach ffmpeg as one argument: " + fault.detail;
  }
  // Reached only for a kind value outside the listed enumerators; then the field alone is named.
  return field;
}

// Only the language and title texts get presets, and only where their member pointer is set. Files
// and the output stay empty.
core::CommandInputs withPresets() {
  core::CommandInputs in;
  for (const core::InputKind& k : core::kInputKinds) {
    if (k.language.member) in.*k.language.member = k.preset.language;
    if (k.title.member) in.*k.title.member = k.preset.title;
  }
  return in;
}

}  // namespace

std::string inputOptionsHelp() {
  std::string text = "Inputs (only those of the job's groups; see 'muxbrisk-cli jobs'):\n";
  for (const core::InputKind& k : core::kInputKinds) {
    text += "  --" + std::string(k.option) + " FILE";
    if (!k.language.option.empty()) text += "  --" + std::string(k.language.option) + " CODE";
    if (!k.title.option.empty()) text += "  --" + std::string(k.title.option) + " TEXT";
    text += "\n";
  }
  return text +
         "  --output FILE, -o FILE  the output (default: NAME_out.EXT beside the video)\n"
         "A language or title not given is the window's preset: eng with an English title for\n"
         "audio 1 and subtitle 1, chi with a Mandarin or simplified Chinese title for audio 2\n"
         "and subtitle 2.\n";
}

const std::string_view kOutputPlaceHelp =
    "  --output-dir DIR  write the output into DIR (it must exist) under its own name,\n"
    "                    e.g. beside a read-only video\n"
    "  --format EXT      the output's container by its extension instead of the video's:\n"
    "                    mp4 mkv mov m4v webm avi ts flv mp3 m4a mka\n";

// The name is cut at the last native separator. Example with '\' as the separator: "D:\v\a.mkv",
// folder "E:\o" and format "mp4" give "a.mkv", then "a.mp4", then "E:\o\a.mp4". With no folder the
// result is "D:\v\a.mp4". A name whose only dot is at its start, ".mkv", keeps it whole and
// becomes ".mkv.mp4".
std::string placedOutput(const std::string& output, const std::string& folder, const std::string& format) {
  const size_t cut = output.find_last_of(platform::kPathSeparator);
  std::string name = cut == std::string::npos ? output : output.substr(cut + 1);
  if (!format.empty()) {
    const size_t dot = name.rfind('.');
    name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + format;
  }
  if (!folder.empty()) {
    // A folder that already ends in the native separator or '/' gets no second separator.
    const bool separated = folder.back() == platform::kPathSeparator || folder.back() == '/';
    return folder + (separated ? "" : std::string(1, platform::kPathSeparator)) + name;
  }
  return (cut == std::string::npos ? "" : output.substr(0, cut + 1)) + name;
}

// The outputs are left untouched when their option is absent, so callers start from empty strings.
// The folder is converted to GBK like every path. The format is compared exactly, so "MP4" is
// refused.
bool readOutputPlace(const ParsedArgs& args, std::string& folder, std::string& format, std::string& error) {
  if (auto f = args.value(kOutputDirOption.longName)) {
    if (f->empty()) {
      error = "--output-dir needs a folder";
      return false;
    }
    folder = platform::utf8ToGbk(*f);
  }
  if (auto f = args.value(kFormatOption.longName)) {
    bool known = false;
    for (std::string_view k : kFormats) known = known || k == *f;
    if (!known) {
      error = "--format takes one of mp4 mkv mov m4v webm avi ts flv mp3 m4a mka, not '" + *f + "'";
      return false;
    }
    format = *f;
  }
  return true;
}

// Each input option takes a value and has no short letter; only --output gets -o. The order is
// that of kInputs, then the extras.
std::vector<Option> inputOptions(std::initializer_list<Option> extra) {
  std::vector<Option> options;
  for (const InputOption& i : kInputs) options.push_back({i.name, '\0', true});
  options.push_back({core::kOutputOption, 'o', true});
  options.insert(options.end(), extra.begin(), extra.end());
  return options;
}

std::optional<JobCommand> readJobCommand(const ParsedArgs& args, const std::vector<Job>& jobs, std::string& error,
                                         core::LineForm form) {
  if (args.operands.empty()) {
    error = "no job given";
    return std::nullopt;
  }
  if (args.operands.size() > 1) {
    error = "unexpected argument '" + args.operands[1] + "'";
    return std::nullopt;
  }
  auto job = findJob(jobs, args.operands[0]);
  if (!job) {
    error = "no job '" + args.operands[0] + "' in data.ini (see 'muxbrisk-cli jobs')";
    return std::nullopt;
  }
  core::CommandInputs inputs = withPresets();
  for (const InputOption& i : kInputs) {
    auto value = args.value(i.name);
    if (!value) continue;
    // A value for a group the scheme lacks is an error, not ignored, so a given file never drops
    // silently out of the command.
    if (!takes(*job, i.letter)) {
      error = "job " + std::to_string(job->number) + " does not take --" + std::string(i.name) + " (it takes " +
              schemeInWords(*job) + ")";
      return std::nullopt;
    }
    // Values arrive as UTF-8 and are stored as GBK, the encoding of data.ini and its templates.
    inputs.*i.field = platform::utf8ToGbk(*value);
  }
  if (auto output = args.value("output")) {
    if (output->empty()) {
      error = "--output needs a file name";
      return std::nullopt;
    }
    inputs.output = platform::utf8ToGbk(*output);
  }
  std::string folder, format;
  if (!readOutputPlace(args, folder, format, error)) return std::nullopt;
  if (!folder.empty() || !format.empty()) {
    // --format with --output is refused, since a given name already carries its extension.
    // --output-dir alone goes on to the placement below.
    if (!inputs.output.empty() && !format.empty()) {
      error = "--format changes the extension of the output; with --output give the extension there";
      return std::nullopt;
    }
    // The output the window would derive, moved and with the container asked for.
    core::CommandInputs derived = inputs;
    // Quotes are taken off the input paths first, so the derived name comes from the file's own
    // name, as composeFor does later.
    for (const core::InputKind& k : core::kInputKinds) derived.*k.member = core::pastedPath(derived.*k.member);
    // From here on the output counts as given, so fieldName reports a fault in it as --output.
    inputs.output = placedOutput(core::outputPath(derived), folder, format);
  }
  return composeFor(*job, inputs, form);
}

// composeFor also serves callers that build their inputs themselves, so the unquoting and the
// guard against a leading '-' happen here for every path.
JobCommand composeFor(const Job& job, const core::CommandInputs& given, core::LineForm form) {
  // A path pasted in quotes names the file inside them, for the probes too.
  core::CommandInputs inputs = given;
  for (const core::InputKind& k : core::kInputKinds) inputs.*k.member = core::pastedPath(inputs.*k.member);
  // ffmpeg reads a word that starts with '-' as an option, even a file's
  // name: "./-x.mkv" names the same file as a file.
  auto asFile = [](std::string& path) {
    if (path.starts_with('-')) path = std::string(".") + platform::kPathSeparator + path;
  };
  for (const core::InputKind& k : core::kInputKinds) asFile(inputs.*k.member);
  asFile(inputs.output);
  // fault is read only when no command comes back; refusalText turns it into the UTF-8 refusal.
  core::CommandFault fault{};
  auto command = core::composeChecked(job.commandTemplate, inputs, core::nativeShell(), fault, form);
  // A refused command leaves command empty and refusal set; a composed one leaves refusal empty.
  // forced stays empty here.
  JobCommand c{job, inputs, {}, command.value_or(""), command ? "" : refusalText(fault, inputs)};
  // files lists every group the scheme takes, given or not, in the order of kInputKinds. used
  // tells whether the template names that group's placeholder.
  for (const core::InputKind& k : core::kInputKinds)
    if (takes(job, k.letter))
      c.files.push_back({k.letter, k.option, inputs.*k.member,
                         text::findText(job.commandTemplate, k.placeholder) > 0});
  return c;
}

}  // namespace cli
