#pragma once
// The check before a run: the console program's pre-flight check
// (media/check.h) on the command box's text, told in Chinese.
#include <string>
#include <vector>

#include "media/check.h"
#include "media/cures.h"
#include "media/findings.h"

namespace app {

// What the check finds in the command box's text that the user should hear
// before it runs; empty when nothing, or when there is no prober at hand
// (the run then goes as it always did). An output that exists is left to the
// run's own question, and a line only the shell can run is the shell's.
// `checked`, when given, receives all the check read (the command's
// arguments and what ffprobe said of each input); it stays empty when there
// is no prober at hand.
std::vector<media::Finding> checkBeforeRun(const std::string& command, media::Checked* checked = nullptr);

// The findings as the message box lists them, each with its fix (GBK).
std::string findingsText(const std::vector<media::Finding>& found);

// The cures of what the check found in `command` (as `checked` read it), as
// far as `level` goes: the question before the run lists each one and the
// user chooses them all or none.
media::Cured cureBeforeRun(const std::string& command, const media::Checked& checked, media::CureLevel level);

// The cures as the question lists them, one line each (GBK).
std::string curesText(const std::vector<media::Cure>& cures);

// Puts the cured command into the command box; a composed command's
// composition follows it (its command, and its output, which the run then
// verifies), so that the existing-output question and the verified run work
// on the cured command. False, after telling the user, when the cured line
// cannot be made safely for this build's shell: it must split back into
// exactly the cured arguments. `command` and `output` become the cured ones.
bool takeCuredCommand(const media::Cured& cured, std::string& command, std::string& output);

// The prober of the check: ffprobe, unless a suite put a stand-in.
media::Prober& runProber();
void setRunProber(media::Prober* prober);

}  // namespace app
