#include "cli/job_inputs.h"

#include "core/fields.h"
#include "core/presets.h"
#include "platform/encoding.h"
#include "platform/path.h"
#include "text/gbk_text.h"

namespace cli {

namespace {

// Each option with the scheme letter of its group and its field.
struct InputOption {
  std::string_view name;
  char letter;
  std::string core::CommandInputs::*field;
  std::string_view placeholder;
};
constexpr InputOption kInputs[] = {
    {"video", 'A', &core::CommandInputs::video, "{v}"},
    {"cover", 'B', &core::CommandInputs::cover, "{c}"},
    {"audio1", 'C', &core::CommandInputs::audio1, "{a1}"},
    {"audio1-lang", 'C', &core::CommandInputs::audio1Language, "{al1}"},
    {"audio1-title", 'C', &core::CommandInputs::audio1Title, "{at1}"},
    {"audio2", 'D', &core::CommandInputs::audio2, "{a2}"},
    {"audio2-lang", 'D', &core::CommandInputs::audio2Language, "{al2}"},
    {"audio2-title", 'D', &core::CommandInputs::audio2Title, "{at2}"},
    {"subtitle1", 'E', &core::CommandInputs::subtitle1, "{s1}"},
    {"subtitle1-lang", 'E', &core::CommandInputs::subtitle1Language, "{sl1}"},
    {"subtitle1-title", 'E', &core::CommandInputs::subtitle1Title, "{st1}"},
    {"subtitle2", 'F', &core::CommandInputs::subtitle2, "{s2}"},
    {"subtitle2-lang", 'F', &core::CommandInputs::subtitle2Language, "{sl2}"},
    {"subtitle2-title", 'F', &core::CommandInputs::subtitle2Title, "{st2}"},
};

// The options are the fields' own names (core/fields.h).
// Compares names only (no addresses), so that it stays a constant expression
// in builds that check pointers at run time.
constexpr bool namedAsTheFields() {
  for (const InputOption& i : kInputs) {
    bool named = false;
    for (const core::FieldName& f : core::kFieldNames)
      if (f.placeholder == i.placeholder) {
        named = f.option == i.name;
        break;
      }
    if (!named) return false;
  }
  return true;
}
static_assert(namedAsTheFields(), "an input option is not named as its field in core/fields.h");

// The file options, one per input group.
constexpr InputOption kFiles[] = {kInputs[0], kInputs[1], kInputs[2], kInputs[5], kInputs[8], kInputs[11]};

// What the console calls the field of a refused composition.
std::string fieldName(std::string_view placeholder, const core::CommandInputs& inputs) {
  if (placeholder == "{o}") return inputs.output.empty() ? "the output path (from --video)" : "--output";
  for (const InputOption& i : kInputs)
    if (i.placeholder == placeholder) return "--" + std::string(i.name);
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
  return field;
}

core::CommandInputs withPresets() {
  core::CommandInputs in;
  in.audio1Language = core::kAudio1Preset.language;
  in.audio1Title = core::kAudio1Preset.title;
  in.audio2Language = core::kAudio2Preset.language;
  in.audio2Title = core::kAudio2Preset.title;
  in.subtitle1Language = core::kSubtitle1Preset.language;
  in.subtitle1Title = core::kSubtitle1Preset.title;
  in.subtitle2Language = core::kSubtitle2Preset.language;
  in.subtitle2Title = core::kSubtitle2Preset.title;
  return in;
}

}  // namespace

const std::string_view kInputOptionsHelp =
    "Inputs (only those of the job's groups; see 'muxbrisk-cli jobs'):\n"
    "  --video FILE\n"
    "  --cover FILE\n"
    "  --audio1 FILE  --audio1-lang CODE  --audio1-title TEXT\n"
    "  --audio2 FILE  --audio2-lang CODE  --audio2-title TEXT\n"
    "  --subtitle1 FILE  --subtitle1-lang CODE  --subtitle1-title TEXT\n"
    "  --subtitle2 FILE  --subtitle2-lang CODE  --subtitle2-title TEXT\n"
    "  --output FILE, -o FILE  the output (default: NAME_out.EXT beside the video)\n"
    "A language or title not given is the window's preset: eng with an English title for\n"
    "audio 1 and subtitle 1, chi with a Mandarin or simplified Chinese title for audio 2\n"
    "and subtitle 2.\n";

const std::string_view kOutputPlaceHelp =
    "  --output-dir DIR  write the output into DIR (it must exist) under its own name,\n"
    "                    e.g. beside a read-only video\n"
    "  --format EXT      the output's container by its extension instead of the video's:\n"
    "                    mp4 mkv mov m4v webm avi ts flv mp3 m4a mka\n";

std::string placedOutput(const std::string& output, const std::string& folder, const std::string& format) {
  const size_t cut = output.find_last_of(platform::kPathSeparator);
  std::string name = cut == std::string::npos ? output : output.substr(cut + 1);
  if (!format.empty()) {
    const size_t dot = name.rfind('.');
    name = (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + "." + format;
  }
  if (!folder.empty()) {
    const bool separated = folder.back() == platform::kPathSeparator || folder.back() == '/';
    return folder + (separated ? "" : std::string(1, platform::kPathSeparator)) + name;
  }
  return (cut == std::string::npos ? "" : output.substr(0, cut + 1)) + name;
}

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

std::vector<Option> inputOptions(std::initializer_list<Option> extra) {
  std::vector<Option> options;
  for (const InputOption& i : kInputs) options.push_back({i.name, '\0', true});
  options.push_back({"output", 'o', true});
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
    if (!takes(*job, i.letter)) {
      error = "job " + std::to_string(job->number) + " does not take --" + std::string(i.name) + " (it takes " +
              schemeInWords(*job) + ")";
      return std::nullopt;
    }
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
    if (!inputs.output.empty() && !format.empty()) {
      error = "--format changes the extension of the output; with --output give the extension there";
      return std::nullopt;
    }
    // The output the window would derive, moved and with the container asked for.
    core::CommandInputs derived = inputs;
    for (const InputOption& f : kFiles) derived.*f.field = core::pastedPath(derived.*f.field);
    inputs.output = placedOutput(core::outputPath(derived), folder, format);
  }
  return composeFor(*job, inputs, form);
}

JobCommand composeFor(const Job& job, const core::CommandInputs& given, core::LineForm form) {
  // A path pasted in quotes names the file inside them, for the probes too.
  core::CommandInputs inputs = given;
  for (const InputOption& f : kFiles) inputs.*f.field = core::pastedPath(inputs.*f.field);
  // ffmpeg reads a word that starts with '-' as an option, even a file's
  // name: "./-x.mkv" names the same file as a file.
  auto asFile = [](std::string& path) {
    if (path.starts_with('-')) path = std::string(".") + platform::kPathSeparator + path;
  };
  for (const InputOption& f : kFiles) asFile(inputs.*f.field);
  asFile(inputs.output);
  core::CommandFault fault{};
  auto command = core::composeChecked(job.commandTemplate, inputs, core::nativeShell(), fault, form);
  JobCommand c{job, inputs, {}, command.value_or(""), command ? "" : refusalText(fault, inputs)};
  for (const InputOption& f : kFiles)
    if (takes(job, f.letter))
      c.files.push_back({f.letter, f.name, inputs.*f.field,
                         text::findText(job.commandTemplate, f.placeholder) > 0});
  return c;
}

}  // namespace cli
