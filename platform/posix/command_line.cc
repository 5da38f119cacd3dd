#include "platform/posix/command_line.h"

namespace platform::posix {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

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
    const std::string_view args = trim(rest);
    if (args.size() >= 2 && args[0] == '/' && (args[1] == 'c' || args[1] == 'C')) {
      // Everything after /c names the file, blanks included: the caller
      // writes the path without quotes.
      const std::string file = unquote(trim(args.substr(2)));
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
    if (word.empty() && trim(rest).empty()) {
      break;
    }
    plan.words.push_back(std::move(word));
  }
  return plan;
}

}  // namespace platform::posix
