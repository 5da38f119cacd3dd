#pragma once
// What a finding says and how to fix it, in English for the console program
// (UTF-8) and in Chinese for the window (GBK), from one table: a row per
// kind with its severity and the texts of both languages.
#include <string>
#include <string_view>
#include <vector>

#include "media/findings.h"

namespace media {

enum class Language { english, chinese };

// One row of the table. A text names the finding's facts in braces:
// {field} {given} {input} {path} {type} {files} {stream} {streams} {codec}
// {map} {language} {encoding} {charset} {candidates} {textLanguage} {code} {container} {instead} {detail} {folder} {length} {limit} {job}
// {lasts} {videoLasts} {outputLasts} {nameLimit}. A part in
// square brackets is said only when every fact it names is known.
struct FindingText {
  Kind kind;
  bool error;
  std::string_view english, englishFix;
  std::string_view chinese, chineseFix;
};

// The row of a kind.
const FindingText& findingText(Kind kind);
// Every row, in the order of Kind.
const std::vector<FindingText>& findingTexts();

// The finding's text and fix, its facts filled in.
std::string describe(const Finding& f, Language language);
std::string describeFix(const Finding& f, Language language);

struct Cure;

// What a cure does to the command, its facts filled in: one line.
std::string describeCure(const Cure& c, Language language);

// "error: TEXT; fix: FIX" lines, then a count (English).
std::string report(const std::vector<Finding>& found);

}  // namespace media
