#include "core/shell_syntax.h"

#include "platform/path.h"
#include "runtime/services/text.h"

namespace core {

namespace {

using rt::services::characterLength;

Shell shellOfPlatform() { return platform::kPathSeparator == '\\' ? Shell::cmd : Shell::sh; }

// Calls `each` with every character of a GBK text, one or two bytes.
template <typename F>
void forEachCharacter(std::string_view text, F each) {
  for (size_t i = 0; i < text.size();) {
    size_t n = characterLength(text, i);
    each(text.substr(i, n));
    i += n;
  }
}

bool anyOf(std::string_view text, std::string_view set) {
  bool found = false;
  forEachCharacter(text, [&](std::string_view c) {
    if (c.size() == 1 && set.find(c[0]) != std::string_view::npos) found = true;
  });
  return found;
}

// What makes a value need quotes outside them: blanks, quotes, and what the
// shell reads as an operator, an expansion or a pattern; for sh also a
// comment sign or a tilde where a word starts.
constexpr std::string_view kShSpecial = " \t\r\n$`\\;&|<>()'\"*?[";
constexpr std::string_view kShSpecialFirst = "#~";
constexpr std::string_view kCmdSpecial = " \t\r\n&|<>^\"";

std::string shSingleQuoted(std::string_view value) {
  std::string out;
  forEachCharacter(value, [&](std::string_view c) { out += c == "'" ? std::string_view("'\\''") : c; });
  return out;
}

std::string shDoubleQuoted(std::string_view value) {
  std::string out;
  forEachCharacter(value, [&](std::string_view c) {
    if (c.size() == 1 && std::string_view("$`\"\\").find(c[0]) != std::string_view::npos) out += '\\';
    out += c;
  });
  return out;
}

// The inside of a double-quoted word as a Windows program splits its
// command line: a quote is \", backslashes are doubled where they come
// before a quote. What cmd itself reads is left to CmdLine.
std::string windowsQuotedInside(std::string_view value, bool closingQuoteFollows) {
  std::string out;
  size_t backslashes = 0;
  auto flush = [&](bool beforeQuote) {
    out.append(beforeQuote ? 2 * backslashes : backslashes, '\\');
    backslashes = 0;
  };
  forEachCharacter(value, [&](std::string_view c) {
    if (c == "\\") {
      ++backslashes;
      return;
    }
    flush(c == "\"");
    if (c == "\"") out += '\\';
    out += c;
  });
  flush(closingQuoteFollows);
  return out;
}

}  // namespace

Shell nativeShell() { return shellOfPlatform(); }

std::string quoteValue(std::string_view value, Shell shell, QuoteContext context, bool closingQuoteFollows) {
  if (shell == Shell::sh) {
    switch (context) {
      case QuoteContext::double_:
        return shDoubleQuoted(value);
      case QuoteContext::single:
        return shSingleQuoted(value);
      case QuoteContext::none:
        return anyOf(value, kShSpecial) || (!value.empty() && kShSpecialFirst.find(value[0]) != std::string_view::npos)
                   ? "'" + shSingleQuoted(value) + "'"
                   : std::string(value);
    }
  }
  if (context == QuoteContext::double_) return windowsQuotedInside(value, closingQuoteFollows);
  return anyOf(value, kCmdSpecial) ? "\"" + windowsQuotedInside(value, true) + "\"" : std::string(value);
}

void CmdLine::feed(std::string_view c) {
  if (c.size() != 1) {
    caret_ = false;
    return;
  }
  if (caret_) {
    caret_ = false;
    return;
  }
  if (c[0] == '"') quoted_ = !quoted_;
  else if (c[0] == '^' && !quoted_) caret_ = true;
}

std::string CmdLine::escape(std::string_view text) {
  std::string out;
  forEachCharacter(text, [&](std::string_view c) {
    if (c == "%") {
      out += "%%";
    } else if (c == "\"") {
      quoted_ = !quoted_;
      out += c;
    } else if (!quoted_ && c.size() == 1 && std::string_view("&|<>^").find(c[0]) != std::string_view::npos) {
      out += '^';
      out += c;
    } else {
      out += c;
    }
  });
  return out;
}

void QuoteTracker::feed(std::string_view c) {
  if (c.size() != 1) {
    escaped_ = false;
    return;
  }
  const char b = c[0];
  if (escaped_) {
    escaped_ = false;
    return;
  }
  switch (context_) {
    case QuoteContext::none:
      if (b == '"') context_ = QuoteContext::double_;
      else if (b == '\'' && shell_ == Shell::sh) context_ = QuoteContext::single;
      else if (b == (shell_ == Shell::sh ? '\\' : '^')) escaped_ = true;
      break;
    case QuoteContext::double_:
      if (b == '"') context_ = QuoteContext::none;
      else if (b == '\\' && shell_ == Shell::sh) escaped_ = true;
      break;
    case QuoteContext::single:
      if (b == '\'') context_ = QuoteContext::none;
      break;
  }
}

namespace {

// sh: words, quotes and backslashes; no expansion, no operator.
std::optional<std::vector<std::string>> splitSh(std::string_view line, std::string& error) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  QuoteContext q = QuoteContext::none;
  for (size_t i = 0; i < line.size();) {
    const size_t n = characterLength(line, i);
    const std::string_view c = line.substr(i, n);
    i += n;
    if (n == 2) {
      word += c;
      inWord = true;
      continue;
    }
    const char b = c[0];
    if (q == QuoteContext::single) {
      if (b == '\'') q = QuoteContext::none;
      else word += b;
      continue;
    }
    if (q == QuoteContext::double_) {
      if (b == '"') {
        q = QuoteContext::none;
      } else if (b == '$' || b == '`') {
        error = "the command uses the shell's substitution ('" + std::string(1, b) + "')";
        return std::nullopt;
      } else if (b == '\\' && i < line.size() && std::string_view("$`\"\\\n").find(line[i]) != std::string_view::npos) {
        word += line[i++];
      } else {
        word += b;
      }
      continue;
    }
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    if (b == '#' && !inWord) break;
    if (std::string_view(";&|<>()$`").find(b) != std::string_view::npos) {
      error = "the command needs the shell for '" + std::string(1, b) + "'";
      return std::nullopt;
    }
    inWord = true;
    if (b == '\'') q = QuoteContext::single;
    else if (b == '"') q = QuoteContext::double_;
    else if (b == '\\') {
      if (i < line.size()) {
        const size_t m = characterLength(line, i);
        word += line.substr(i, m);
        i += m;
      }
    } else word += b;
  }
  if (q != QuoteContext::none) {
    error = "the command has a quote that is not closed";
    return std::nullopt;
  }
  if (inWord) words.push_back(word);
  return words;
}

// cmd reading a batch line: percent signs, then carets and operators outside
// quotes. What remains is the command line the program gets.
std::optional<std::string> cmdLineOfBatchLine(std::string_view line, std::string& error) {
  std::string expanded;
  for (size_t i = 0; i < line.size();) {
    const size_t n = characterLength(line, i);
    if (n == 1 && line[i] == '%') {
      if (i + 1 < line.size() && line[i + 1] == '%') {
        expanded += '%';
        i += 2;
        continue;
      }
      error = "the command uses a variable of the batch file ('%')";
      return std::nullopt;
    }
    expanded += line.substr(i, n);
    i += n;
  }
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < expanded.size();) {
    const size_t n = characterLength(expanded, i);
    const char b = expanded[i];
    if (n == 2) {
      out += expanded.substr(i, 2);
      i += 2;
      continue;
    }
    ++i;
    if (b == '"') quoted = !quoted;
    if (!quoted && b == '^') {
      if (i < expanded.size()) {
        const size_t m = characterLength(expanded, i);
        out += expanded.substr(i, m);
        i += m;
      }
      continue;
    }
    if (!quoted && std::string_view("&|<>").find(b) != std::string_view::npos) {
      error = "the command needs the command interpreter for '" + std::string(1, b) + "'";
      return std::nullopt;
    }
    if (b == '\r' || b == '\n') {
      error = "the command has more than one line";
      return std::nullopt;
    }
    out += b;
  }
  return out;
}

// How a Windows program splits its command line: blanks outside quotes
// separate, 2n backslashes before a quote give n and the quote toggles,
// 2n+1 give n and a literal quote; other backslashes are literal.
std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < line.size();) {
    const size_t n = characterLength(line, i);
    if (n == 2) {
      word += line.substr(i, 2);
      inWord = true;
      i += 2;
      continue;
    }
    const char b = line[i];
    if (b == '\\') {
      size_t run = 0;
      while (i < line.size() && line[i] == '\\') ++run, ++i;
      if (i < line.size() && line[i] == '"') {
        word.append(run / 2, '\\');
        if (run % 2) {
          word += '"';
          ++i;
        }
      } else {
        word.append(run, '\\');
      }
      inWord = true;
      continue;
    }
    ++i;
    if (!quoted && (b == ' ' || b == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (b == '"') quoted = !quoted;
    else word += b;
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

std::optional<std::vector<std::string>> splitCommand(std::string_view line, Shell shell, std::string& error) {
  if (shell == Shell::sh) return splitSh(line, error);
  auto commandLine = cmdLineOfBatchLine(line, error);
  if (!commandLine) return std::nullopt;
  return splitWindowsCommandLine(*commandLine);
}

}  // namespace core
