#include "cli/preflight.h"

#include "core/input_catalogue.h"
#include "core/shell_syntax.h"
#include "cli/interrupt.h"

namespace cli {

const std::string_view kFixHelp =
    "  --fix        apply the check's cures to this run's command (data.ini stays as it\n"
    "               is): another container where the output's cannot take a stream,\n"
    "               the subtitle codec the container takes (srt or ass in MKV, mov_text\n"
    "               in MP4), the cover as an MKV attachment; the check runs again on the\n"
    "               result until nothing curable is left. Each cure is named on a line\n"
    "  --fix=all    the same, and the cures of warnings too: titles or experimental FLAC\n"
    "               in MP4 (MKV), a cover in MKV (attachment), ASS styles lost (MKV with\n"
    "               the subtitle copied)\n";

namespace {

media::Subject subjectOf(const JobCommand& command, bool overwrite) {
  media::Subject subject;
  subject.job = command.job.number;
  for (const InputFile& f : command.files)
    subject.boxes.push_back({std::string(core::fieldOfOption(f.option)->placeholder), f.path, f.used});
  subject.command = command.command;
  subject.cmdLength = core::composeCommand(command.job.commandTemplate, command.inputs, core::Shell::cmd).size();
  subject.overwrite = overwrite;
  subject.convertsEncodings = true;  // makeOutput reads other encodings of text subtitles
  subject.verifiesOutput = true;     // and keeps only an output as intended
  return subject;
}

}  // namespace

Preflight preflight(const JobCommand& command, bool overwrite) {
  if (!command.refusal.empty()) {
    Preflight p;
    p.found.push_back(media::Finding{.kind = media::Kind::refused, .detail = command.refusal});
    return p;
  }
  media::FfprobeProber ffprobe(&interruptFlag());  // Ctrl+C ends a probe at once
  return media::check(subjectOf(command, overwrite), ffprobe);
}

bool readFixLevel(const ParsedArgs& args, std::optional<media::CureLevel>& level, std::string& error) {
  level.reset();
  const auto value = args.value("fix");
  if (!value) return true;
  if (value->empty() || *value == "all") {
    level = value->empty() ? media::CureLevel::errors : media::CureLevel::all;
    return true;
  }
  error = "--fix takes no value, or --fix=all";
  return false;
}

std::string cureCommand(JobCommand& command, Preflight& p, media::CureLevel level, bool overwrite) {
  if (!command.refusal.empty() || p.argv.empty()) return "";
  media::FfprobeProber ffprobe(&interruptFlag());
  media::Cured cured = media::cure(subjectOf(command, overwrite), p, ffprobe, level);
  if (cured.refused)
    return "cure: none applied: the cured command would not reach ffmpeg as its arguments are\n";
  std::string lines;
  for (const media::Cure& c : cured.applied) lines += "cure: " + media::describeCure(c, media::Language::english) + "\n";
  command.command = cured.command;
  p = std::move(cured.checked);
  return lines;
}

}  // namespace cli
