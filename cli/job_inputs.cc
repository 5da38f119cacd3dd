#include "cli/job_inputs.h"

#include "app/presets.h"
#include "platform/encoding.h"
#include "runtime/services/text.h"

namespace cli {

namespace {

// Each option with the scheme letter of its group and its field.
struct InputOption {
  std::string_view name;
  char letter;
  std::string app::CommandInputs::*field;
  std::string_view placeholder;
};
constexpr InputOption kInputs[] = {
    {"video", 'A', &app::CommandInputs::video, "{v}"},
    {"cover", 'B', &app::CommandInputs::cover, "{c}"},
    {"audio1", 'C', &app::CommandInputs::audio1, "{a1}"},
    {"audio1-lang", 'C', &app::CommandInputs::audio1Language, "{al1}"},
    {"audio1-title", 'C', &app::CommandInputs::audio1Title, "{at1}"},
    {"audio2", 'D', &app::CommandInputs::audio2, "{a2}"},
    {"audio2-lang", 'D', &app::CommandInputs::audio2Language, "{al2}"},
    {"audio2-title", 'D', &app::CommandInputs::audio2Title, "{at2}"},
    {"subtitle1", 'E', &app::CommandInputs::subtitle1, "{s1}"},
    {"subtitle1-lang", 'E', &app::CommandInputs::subtitle1Language, "{sl1}"},
    {"subtitle1-title", 'E', &app::CommandInputs::subtitle1Title, "{st1}"},
    {"subtitle2", 'F', &app::CommandInputs::subtitle2, "{s2}"},
    {"subtitle2-lang", 'F', &app::CommandInputs::subtitle2Language, "{sl2}"},
    {"subtitle2-title", 'F', &app::CommandInputs::subtitle2Title, "{st2}"},
};

// The file options, one per input group.
constexpr InputOption kFiles[] = {kInputs[0], kInputs[1], kInputs[2], kInputs[5], kInputs[8], kInputs[11]};

// What the console calls the field of a refused composition.
std::string fieldName(std::string_view placeholder) {
  if (placeholder == "{o}") return "the output path (from --video)";
  for (const InputOption& i : kInputs)
    if (i.placeholder == placeholder) return "--" + std::string(i.name);
  return std::string(placeholder);
}

std::string refusalText(const app::CommandFault& fault) {
  const std::string field = fieldName(fault.placeholder);
  switch (fault.kind) {
    case app::CommandFault::Kind::lineBreak:
      return field + " holds a line break, where the shell would start another command";
    case app::CommandFault::Kind::zeroByte:
      return field + " holds a NUL byte, where the command line would end";
    case app::CommandFault::Kind::brokenCharacter:
      return field + " holds a byte that starts no whole character";
    case app::CommandFault::Kind::notWhole:
      return field + " would not reach ffmpeg as one argument: " + fault.detail;
  }
  return field;
}

app::CommandInputs withPresets() {
  app::CommandInputs in;
  in.audio1Language = app::kAudio1Preset.language;
  in.audio1Title = app::kAudio1Preset.title;
  in.audio2Language = app::kAudio2Preset.language;
  in.audio2Title = app::kAudio2Preset.title;
  in.subtitle1Language = app::kSubtitle1Preset.language;
  in.subtitle1Title = app::kSubtitle1Preset.title;
  in.subtitle2Language = app::kSubtitle2Preset.language;
  in.subtitle2Title = app::kSubtitle2Preset.title;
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
    "A language or title not given is the window's preset: eng with an English title for\n"
    "audio 1 and subtitle 1, chi with a Mandarin or simplified Chinese title for audio 2\n"
    "and subtitle 2.\n";

std::vector<Option> inputOptions(std::initializer_list<Option> extra) {
  std::vector<Option> options;
  for (const InputOption& i : kInputs) options.push_back({i.name, '\0', true});
  options.insert(options.end(), extra.begin(), extra.end());
  return options;
}

std::optional<JobCommand> readJobCommand(const ParsedArgs& args, std::string& error) {
  if (args.operands.empty()) {
    error = "no job given";
    return std::nullopt;
  }
  if (args.operands.size() > 1) {
    error = "unexpected argument '" + args.operands[1] + "'";
    return std::nullopt;
  }
  auto job = findJob(args.operands[0]);
  if (!job) {
    error = "no job '" + args.operands[0] + "' in " + platform::gbkToUtf8(configFile()) +
            " (see 'muxbrisk-cli jobs')";
    return std::nullopt;
  }
  app::CommandInputs inputs = withPresets();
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
  return composeFor(*job, inputs);
}

JobCommand composeFor(const Job& job, const app::CommandInputs& inputs) {
  app::CommandFault fault{};
  auto command = app::composeChecked(job.commandTemplate, inputs, app::nativeShell(), fault);
  JobCommand c{job, inputs, {}, command.value_or(""), command ? "" : refusalText(fault)};
  for (const InputOption& f : kFiles)
    if (takes(job, f.letter))
      c.files.push_back({f.letter, f.name, inputs.*f.field,
                         rt::services::findText(job.commandTemplate, f.placeholder) > 0});
  return c;
}

}  // namespace cli
