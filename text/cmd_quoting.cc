#include "text/cmd_quoting.h"

#include "text/gbk.h"

namespace text::cmd {

namespace {

// What ends a word for cmd and for a program's own splitting.
constexpr std::string_view kBlanks = " \t";
// What a program's argument must not show bare besides blanks and operators:
// a line end would end the command, a quote would switch the quoting.
constexpr std::string_view kArgumentSpecial = "\r\n\"";
// The characters that make a file name need quotes for cmd's own commands.
constexpr std::string_view kFileNameSpecial = "()[]{}=;!'+,`~";

bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

}  // namespace

bool argumentNeedsQuotes(std::string_view value) {
  for (size_t i = 0; i < value.size(); i += gbkCharacterLength(value, i)) {
    if (gbkCharacterLength(value, i) != 1) continue;
    const char c = value[i];
    if (isOneOf(c, kBlanks) || isOneOf(c, kArgumentSpecial) || isOneOf(c, kOperators)) return true;
  }
  return false;
}

std::string quotedArgumentInside(std::string_view value, bool closingQuoteFollows) {
  std::string out;
  size_t backslashes = 0;
  auto flush = [&](bool beforeQuote) {
    out.append(beforeQuote ? 2 * backslashes : backslashes, '\\');
    backslashes = 0;
  };
  for (size_t i = 0; i < value.size();) {
    const size_t n = gbkCharacterLength(value, i);
    const std::string_view c = value.substr(i, n);
    i += n;
    if (c == "\\") {
      ++backslashes;
      continue;
    }
    flush(c == "\"");
    if (c == "\"") out += '\\';
    out += c;
  }
  flush(closingQuoteFollows);
  return out;
}

std::string quotedArgument(std::string_view value) {
  return argumentNeedsQuotes(value) ? "\"" + quotedArgumentInside(value, true) + "\"" : std::string(value);
}

bool wordNeedsQuotes(std::string_view word) {
  for (char c : word)
    if (isOneOf(c, kBlanks) || isOneOf(c, kOperators) || isOneOf(c, kFileNameSpecial)) return true;
  return false;
}

std::string batchWord(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c == '%') out += '%';
    out += c;
  }
  return word.empty() || wordNeedsQuotes(word) ? "\"" + out + "\"" : out;
}

}  // namespace text::cmd
