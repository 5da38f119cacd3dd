#include "cli/preflight.h"

#include "core/fields.h"
#include "core/shell_syntax.h"
#include "cli/interrupt.h"

namespace cli {

Preflight preflight(const JobCommand& command, bool overwrite) {
  if (!command.refusal.empty()) {
    Preflight p;
    p.found.push_back(media::Finding{.kind = media::Kind::refused, .detail = command.refusal});
    return p;
  }
  media::Subject subject;
  subject.job = command.job.number;
  for (const InputFile& f : command.files)
    subject.boxes.push_back({std::string(core::fieldOfOption(f.option)->placeholder), f.path, f.used});
  subject.command = command.command;
  subject.cmdLength = core::composeCommand(command.job.commandTemplate, command.inputs, core::Shell::cmd).size();
  subject.overwrite = overwrite;
  subject.convertsEncodings = true;  // makeOutput reads other encodings of text subtitles
  subject.verifiesOutput = true;     // and keeps only an output as intended
  media::FfprobeProber ffprobe(&interruptFlag());  // Ctrl+C ends a probe at once
  return media::check(subject, ffprobe);
}

}  // namespace cli
