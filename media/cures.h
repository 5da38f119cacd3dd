#pragma once
// The check's findings that have a mechanical fix, and the fix itself: a
// rewrite of the command's arguments for this run only (the job's template
// in data.ini stays as it is). Cures are applied one at a time and the check
// runs again on each result, so that a cure's own consequence (an MP4 with
// titles made MKV, whose mov_text subtitle MKV refuses) is cured in turn;
// a finding once cured is never cured again, so the cures never go in a
// circle.
//
// Which findings are cured: every error that has a cure; a warning's cure
// changes what the user chose (the container, how the cover is kept, a
// subtitle's codec) for something that would run as it is, so it is applied
// only when asked for together with the warnings (CureLevel::all: the
// console's --fix=all, and the window's question, which lists each cure).
#include <optional>
#include <string>
#include <vector>

#include "media/check.h"
#include "media/findings.h"

namespace media {

enum class CureKind {
  container,      // the output takes extension `facts.instead`: `facts.path` is the new output
  subtitleCodec,  // output subtitle `facts.stream` is written by encoder `facts.codec`
  stylesKept,     // the output becomes MKV (`facts.path`) with subtitle `facts.stream` copied as it is
  coverAttached,  // the cover `facts.path` (input `facts.input`) goes into the MKV as an attachment of
                  // mimetype `facts.detail` instead of a video stream
  charset,        // text subtitle input `facts.input` (`facts.path`) is read as `facts.encoding`
                  // (-sub_charenc); its copied streams are written again in their own format
  language,       // output subtitle `facts.stream` gets the language its text is written in,
                  // `facts.textLanguage`
};

struct Cure {
  CureKind kind{};
  Kind cures{};       // the kind of the finding it cures
  StreamRef stream;   // the output stream the finding names, if any
  int input = -1;     // the -i input the finding names, if any
  std::string container;  // the container the finding names, if any
  // The cure's facts as the texts name them (finding_texts.h: describeCure).
  Finding facts;
};

enum class CureLevel { errors, all };

// Whether the finding is one `level` cures, and its cure in the checked
// command; nullopt when it has none there.
std::optional<Cure> cureOf(const Finding& f, const Checked& checked, CureLevel level);

// The command's arguments (after the program) with the cure applied.
std::vector<std::string> applyCure(const Cure& c, const std::vector<std::string>& args, const Checked& checked);

// The longest chain of cures one command gets.
inline constexpr int kCureRounds = 8;

struct Cured {
  std::vector<Cure> applied;  // in the order applied; empty when nothing was cured
  Checked checked;            // the check of the command as it finally stands
  std::string command;        // that command's line for this build's shell
  // A cured command whose line would not give back exactly its arguments
  // (core::lineOfArguments): `applied` then names the cures up to that one,
  // and `checked` and `command` are the subject's own: nothing is applied.
  bool refused = false;
};

// Cures the subject's command as far as `level` goes: `first` is its check.
Cured cure(const Subject& subject, const Checked& first, Prober& prober, CureLevel level);

// Whether any finding has a cure at `level`.
bool anyCurable(const Checked& checked, CureLevel level);

}  // namespace media
