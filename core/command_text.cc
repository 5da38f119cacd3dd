#include "core/command_text.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "core/command_check.h"
#include "core/input_catalogue.h"
#include "platform/path.h"
#include "text/gbk_text.h"
#include "text/gbk.h"

namespace core {

namespace {

using text::findText;
using text::findTextReverse;
using text::textLeft;
using text::textLength;
using text::textRight;

constexpr int kTemplate = kTemplateTag;

// A command line under construction: its bytes, and for each byte the index
// in kFields of the value it came from, or kTemplate.
struct MarkedText {
  std::string bytes;
  std::vector<int> field;
};

// Every match of `placeholder`, left to right and without overlap; the
// search steps over two-byte characters.
MarkedText replaceMarked(const MarkedText& text, std::string_view placeholder, std::string_view value, int field) {
  MarkedText out;
  int from = 1;
  for (int at; (at = findText(text.bytes, placeholder, from)) > 0; from = at + static_cast<int>(placeholder.size())) {
    out.bytes.append(text.bytes, from - 1, at - from);
    out.field.insert(out.field.end(), text.field.begin() + (from - 1), text.field.begin() + (at - 1));
    out.bytes += value;
    out.field.insert(out.field.end(), value.size(), field);
  }
  out.bytes.append(text.bytes, from - 1);
  out.field.insert(out.field.end(), text.field.begin() + (from - 1), text.field.end());
  return out;
}

MarkedText substituted(std::string_view templateText, const CommandInputs& given) {
  CommandInputs in = given;
  for (const InputKind& k : kInputKinds) in.*k.member = pastedPath(in.*k.member);
  MarkedText text{std::string(templateText), std::vector<int>(templateText.size(), kTemplate)};
  for (int f = 0; f < static_cast<int>(std::size(kFields)); ++f) {
    const std::string value = kFields[f].member ? in.*kFields[f].member : outputPath(in);
    text = replaceMarked(text, kFields[f].placeholder, value, f);
  }
  return text;
}

// The composed line, and for the check after it: each byte's run of value
// bytes (kTemplate for the template's own), each run's bytes as the program
// must receive them and the field it starts with.
struct QuotedLine {
  TaggedLine line;
  std::vector<std::string> expected;
  std::vector<int> firstField;
};

// Each run of value bytes quoted for the place of the template it sits in;
// for cmd also escaped for what cmd will make of the line up to there.
QuotedLine quoteValues(const MarkedText& text, Shell shell) {
  QuotedLine out;
  QuoteTracker tracker(shell);
  CmdLine cmd;
  const std::string& b = text.bytes;
  for (size_t i = 0; i < b.size();) {
    if (text.field[i] == kTemplate) {
      const size_t n = text::gbkCharacterLength(b, i);
      const std::string_view c = std::string_view(b).substr(i, n);
      tracker.feed(c);
      cmd.feed(c);
      out.line.add(c, kTemplate);
      i += n;
      continue;
    }
    size_t end = i;
    while (end < b.size() && text.field[end] != kTemplate) ++end;
    const bool closingQuoteFollows = end < b.size() && b[end] == '"';
    const std::string_view value = std::string_view(b).substr(i, end - i);
    const std::string quoted = quoteValue(value, shell, tracker.context(), closingQuoteFollows);
    out.line.add(shell == Shell::cmd ? cmd.escape(quoted) : quoted, static_cast<int>(out.expected.size()));
    out.expected.emplace_back(value);
    out.firstField.push_back(text.field[i]);
    i = end;
  }
  return out;
}

// Whether every lead byte of `value` starts a whole character: a two-byte
// one of code page 936, or a four-byte one of GB18030 (lead, digit, lead,
// digit), which the conversions of the program write for names outside GBK.
bool wholeCharacters(std::string_view value) {
  for (size_t i = 0; i < value.size();) {
    if (!text::isGbkLead(static_cast<unsigned char>(value[i]))) ++i;
    else if (text::startsGbkPair(value, i)) i += 2;
    else if (text::startsGb18030Quad(value, i)) i += 4;
    else return false;
  }
  return true;
}

// The first value (or the video's folder) that no quoting can carry.
std::optional<CommandFault> unfitValue(const CommandInputs& in) {
  std::vector<std::pair<std::string_view, const std::string*>> values;
  for (const Field& f : kFields)
    if (f.member) values.emplace_back(f.placeholder, &(in.*f.member));
  values.emplace_back("{o}", &in.videoDirectory);
  values.emplace_back("{o}", &in.output);
  // No trail byte of a character (0x30-0x39 in a four-byte one, else
  // 0x40-0xFE without 0x7F) is a control byte.
  const auto control = [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7F; };
  for (const auto& [placeholder, value] : values) {
    using Kind = CommandFault::Kind;
    if (value->find_first_of("\r\n") != std::string::npos) return CommandFault{Kind::lineBreak, placeholder, {}};
    if (value->find('\0') != std::string::npos) return CommandFault{Kind::zeroByte, placeholder, {}};
    if (std::any_of(value->begin(), value->end(), control)) return CommandFault{Kind::controlCharacter, placeholder, {}};
    if (!wholeCharacters(*value)) return CommandFault{Kind::brokenCharacter, placeholder, {}};
  }
  return std::nullopt;
}

}  // namespace

std::string outputPath(const CommandInputs& in) {
  if (!in.output.empty()) return in.output;
  const std::string& path = in.video;
  const int length = textLength(path);
  const int lastSeparator = findTextReverse(path, std::string(1, platform::kPathSeparator));
  const std::string name = textRight(path, length - lastSeparator);
  const std::string base = textLeft(name, findTextReverse(name, ".") - 1);
  const std::string extension = textRight(path, length - findTextReverse(path, "."));
  // A path typed after a pick names its own folder; the recorded one is for a
  // bare name.
  const std::string folder = lastSeparator > 0 ? textLeft(path, lastSeparator) : in.videoDirectory;
  return folder + base + "_out." + extension;
}

std::string pastedPath(std::string_view path) {
  const size_t first = path.find_first_not_of(" \t");
  const size_t last = path.find_last_not_of(" \t");
  if (first == std::string_view::npos || last - first < 1 || path[first] != '"' || path[last] != '"') {
    return std::string(path);
  }
  const std::string_view inside = path.substr(first + 1, last - first - 1);
  if (inside.empty() || inside.find('"') != std::string_view::npos) return std::string(path);
  return std::string(inside);
}

std::string consoleLine(std::string_view line, Shell shell) {
  TaggedLine tagged;
  tagged.add(line, kTemplateTag);
  return consoleForm(tagged, shell).bytes;
}

std::string composeCommand(std::string_view templateText, const CommandInputs& in, Shell shell) {
  return quoteValues(substituted(templateText, in), shell).line.bytes;
}

std::optional<std::string> composeChecked(std::string_view templateText, const CommandInputs& in, Shell shell,
                                          CommandFault& fault, LineForm form) {
  if (auto unfit = unfitValue(in)) {
    fault = *unfit;
    return std::nullopt;
  }
  QuotedLine quoted = quoteValues(substituted(templateText, in), shell);
  // The console form is checked besides the batch file's: it is made from it.
  std::optional<RunFault> broken = findValueNotWhole(quoted.line, quoted.expected, shell);
  TaggedLine line = form == LineForm::console ? consoleForm(quoted.line, shell) : std::move(quoted.line);
  if (!broken && form == LineForm::console) broken = findValueNotWhole(line, quoted.expected, shell, form);
  if (broken) {
    fault = {CommandFault::Kind::notWhole, kFields[quoted.firstField[broken->run]].placeholder, broken->detail};
    return std::nullopt;
  }
  return std::move(line.bytes);
}

std::string argumentsLine(const std::vector<std::string>& args, Shell shell) {
  std::string line;
  CmdLine cmd;
  for (const std::string& a : args) {
    if (!line.empty()) {
      line += ' ';
      cmd.feed(" ");
    }
    // An empty argument is a pair of quotes, which quoteValue leaves to the
    // template.
    const std::string quoted = a.empty() ? "\"\"" : quoteValue(a, shell, QuoteContext::none, false);
    line += shell == Shell::cmd ? cmd.escape(quoted) : quoted;
  }
  return line;
}

std::optional<std::string> lineOfArguments(const std::vector<std::string>& argv, Shell shell) {
  // A batch file reads a line break as the end of the command, whatever
  // quotes it is in, and a NUL as the end of the line.
  for (const std::string& a : argv)
    if (a.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return std::nullopt;
  std::string line = argumentsLine(argv, shell);
  std::string error;
  const auto split = splitCommand(line, shell, error);
  if (!split || *split != argv) return std::nullopt;
  return line;
}

}  // namespace core
