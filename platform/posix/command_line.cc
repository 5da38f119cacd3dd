#include "platform/posix/command_line.h"

#include "text/ascii.h"

namespace platform::posix {
namespace {

using text::equalsIgnoreCase;
using text::isBlank;

// Reads one word from the front of `rest` (blanks and quotes are never the
// second byte of a two-byte GBK character, so a byte scan is safe).
std::string takeWord(std::string_view& rest) {
  while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
  std::string word;
  bool inQuotes = false;
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      inQuotes = !inQuotes;
    } else if (isBlank(c) && !inQuotes) {
      break;
    } else {
      word += c;
    }
  }
  rest.remove_prefix(i);
  return word;
}

std::string unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return std::string(s);
}

}  // namespace

bool isBatchFileName(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return equalsIgnoreCase(ext, ".bat") || equalsIgnoreCase(ext, ".cmd");
}

LaunchPlan planLaunch(std::string_view commandLine) {
  LaunchPlan plan;
  std::string_view rest = commandLine;
  const std::string program = takeWord(rest);
  if (equalsIgnoreCase(program, "cmd") || equalsIgnoreCase(program, "cmd.exe")) {
    const std::string_view args = text::trimBlanks(rest);
    if (args.size() >= 2 && args[0] == '/' && (args[1] == 'c' || args[1] == 'C')) {
      // Everything after /c names the file, blanks included: the caller
      // writes the path without quotes.
      const std::string file = unquote(text::trimBlanks(args.substr(2)));
      if (!file.empty()) {
        plan.batch = true;
        plan.batchFile = file;
      }
      return plan;
    }
  }
  if (isBatchFileName(program)) {
    plan.batch = true;
    plan.batchFile = program;
    return plan;
  }
  rest = commandLine;
  while (true) {
    std::string word = takeWord(rest);
    if (word.empty() && text::trimBlanks(rest).empty()) {
      break;
    }
    plan.words.push_back(std::move(word));
  }
  return plan;
}

}  // namespace platform::posix
