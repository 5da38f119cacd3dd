#include "core/shell_syntax.h"

#include <algorithm>
#include <utility>

#include "platform/path.h"
#include "text/ascii.h"
#include "text/cmd_quoting.h"
#include "text/gbk.h"

namespace core {

namespace {

using text::gbkCharacterLength;

Shell shellOfPlatform() { return platform::kPathSeparator == '\\' ? Shell::cmd : Shell::sh; }

// Calls `each` with every character of a GBK text, one or two bytes.
template <typename F>
void forEachCharacter(std::string_view text, F each) {
  for (size_t i = 0; i < text.size();) {
    size_t n = gbkCharacterLength(text, i);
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

// What makes a value need quotes outside them for sh (cmd's rule is
// text::cmd::argumentNeedsQuotes): blanks, quotes, and what the shell reads
// as an operator, an expansion or a pattern; for sh also a
// comment sign or a tilde where a word starts. Braces and the exclamation
// mark too: bash, where it is /bin/sh, expands "{a,b}" into two words.
constexpr std::string_view kShSpecial = " \t\r\n$`\\;&|<>()'\"*?[{}!";
constexpr std::string_view kShSpecialFirst = "#~";

std::string shSingleQuoted(std::string_view value) {
  std::string out;
  forEachCharacter(value, [&](std::string_view c) { out += c == "'" ? std::string_view("'\\''") : c; });
  return out;
}

// Inside double quotes a backslash keeps $ ` " \ literal. An interactive
// bash or zsh also expands '!' there (history: "!#:2" inserts a word of the
// line typed so far), and a backslash before it stays in the text; so '!'
// closes the double quotes, comes in single quotes and opens them again,
// which every shell reads as the one character.
std::string shDoubleQuoted(std::string_view value) {
  std::string out;
  forEachCharacter(value, [&](std::string_view c) {
    if (c == "!") {
      out += "\"'!'\"";
      return;
    }
    if (c.size() == 1 && std::string_view("$`\"\\").find(c[0]) != std::string_view::npos) out += '\\';
    out += c;
  });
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
  if (context == QuoteContext::double_) return text::cmd::quotedArgumentInside(value, closingQuoteFollows);
  return text::cmd::quotedArgument(value);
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
    } else if (!quoted_ && c.size() == 1 && text::cmd::kOperators.find(c[0]) != std::string_view::npos) {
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

constexpr int kTemplate = kTemplateTag;

bool oneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

std::string quotedByte(char c) { return std::string("'") + c + "'"; }

// What a reader finds besides the arguments: the first fault of a value (a
// byte of the template's own is none), and why the line needs the shell.
// Only the first of each counts.
class Faults {
 public:
  void note(int tag, std::string detail) {
    if (tag != kTemplate && !first_) first_ = RunFault{static_cast<size_t>(tag), std::move(detail)};
  }
  void needsShell(std::string why) {
    if (!needsShell_) needsShell_ = std::move(why);
  }
  // cmd expands the batch file's variables before it reads anything else.
  void batchVariable() {
    if (!variable_) variable_ = "the command uses a variable of the batch file ('%')";
  }
  void lineBreak() { needsShell("the command has more than one line"); }

  ShellReading reading(std::vector<TaggedLine> words) {
    return {std::move(words), std::move(first_), variable_ ? std::move(variable_) : std::move(needsShell_)};
  }

 private:
  std::optional<RunFault> first_;
  std::optional<std::string> needsShell_;
  std::optional<std::string> variable_;
};

// The character at bytes[i] (code page 936 boundaries) and its run. A
// two-byte character made of a value's byte and another's is a fault of the
// value: the shell would read them as one.
struct Character {
  std::string_view bytes;
  int tag;
};

Character characterAt(const TaggedLine& line, size_t i, Faults& faults) {
  const size_t n = gbkCharacterLength(line.bytes, i);
  const int tag = line.tags[i];
  if (n == 2 && line.tags[i + 1] != tag) {
    faults.note(tag != kTemplate ? tag : line.tags[i + 1], "its edge and the next byte form one character");
  }
  return {std::string_view(line.bytes).substr(i, n), tag};
}

// The arguments as they form, each byte with its run.
class Words {
 public:
  void add(Character c) {
    word_.add(c.bytes, c.tag);
    inWord_ = true;
  }
  // A quote starts an argument, even one that stays empty.
  void open() { inWord_ = true; }
  void end() {
    if (inWord_) words_.push_back(std::move(word_));
    word_ = {};
    inWord_ = false;
  }
  bool inWord() const { return inWord_; }
  std::vector<TaggedLine> take() {
    end();
    return std::move(words_);
  }

 private:
  std::vector<TaggedLine> words_;
  TaggedLine word_;
  bool inWord_ = false;
};

// sh: skips the expansion that a '$' or a backtick of the template starts
// (bytes[i] is the byte after it) and returns where it ends; a value's byte
// inside it would be read as shell code or a name.
size_t skipTemplateExpansion(const TaggedLine& line, size_t i, char opener, Faults& faults) {
  const std::string& b = line.bytes;
  size_t end = i;
  if (opener == '`') {
    end = b.find('`', i);
    end = end == std::string::npos ? b.size() : end + 1;
  } else if (i < b.size() && (b[i] == '(' || b[i] == '{')) {
    const char open = b[i], close = open == '(' ? ')' : '}';
    int depth = 0;
    for (end = i; end < b.size(); ++end) {
      if (b[end] == open) ++depth;
      if (b[end] == close && --depth == 0) break;
    }
    end = std::min(end + 1, b.size());
  } else if (i < b.size() && (text::isAsciiLetter(b[i]) || b[i] == '_')) {
    while (end < b.size() && (text::isAsciiAlnum(b[end]) || b[end] == '_')) ++end;
  } else if (i < b.size() && (text::isAsciiDigit(b[i]) || oneOf(b[i], "?#@*!$-"))) {
    end = i + 1;
  }
  for (size_t k = i; k < end; ++k) faults.note(line.tags[k], "sh reads it as part of the template's " + quotedByte(opener));
  return end;
}

// The POSIX shell: quotes, backslashes, blanks and operators, comments,
// expansions; bash's braces and the exclamation mark count as patterns.
std::vector<TaggedLine> splitSh(const TaggedLine& line, Faults& faults) {
  const std::string& b = line.bytes;
  Words words;
  QuoteContext q = QuoteContext::none;
  size_t quoteStart = 0;
  for (size_t i = 0; i < b.size();) {
    const Character c = characterAt(line, i, faults);
    i += c.bytes.size();
    if (c.bytes.size() == 2) {
      words.add(c);
      continue;
    }
    const char ch = c.bytes[0];
    if (q == QuoteContext::single) {
      if (ch == '\'') q = QuoteContext::none;
      else words.add(c);
      continue;
    }
    if (ch == '$' || ch == '`') {
      faults.needsShell(q == QuoteContext::double_
                            ? "the command uses the shell's substitution (" + quotedByte(ch) + ")"
                            : "the command needs the shell for " + quotedByte(ch));
      if (c.tag != kTemplate) {
        faults.note(c.tag, "sh reads " + quotedByte(ch) + " in it as a substitution");
        continue;
      }
      const size_t end = skipTemplateExpansion(line, i, ch, faults);
      if (end == i) words.add(c);  // a '$' before nothing it could expand is itself
      else words.open();
      i = end;
      continue;
    }
    if (q == QuoteContext::double_) {
      if (ch == '!' && c.tag != kTemplate)
        faults.note(c.tag, "an interactive shell reads '!' in it inside double quotes as a history expansion");
      if (ch == '"') q = QuoteContext::none;
      else if (ch == '\\' && i < b.size() && oneOf(b[i], "$`\"\\\n")) {
        words.add({std::string_view(b).substr(i, 1), line.tags[i]});
        ++i;
      } else {
        words.add(c);
      }
      continue;
    }
    if (ch == '\\') {
      if (i < b.size() && b[i] == '\n') {
        ++i;  // a line continues
      } else if (i < b.size()) {
        const Character next = characterAt(line, i, faults);
        words.add(next);
        i += next.bytes.size();
      } else {
        words.open();  // a backslash at the very end escapes nothing but still makes a word
      }
      continue;
    }
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      words.end();
      continue;
    }
    if (ch == '#' && !words.inWord()) {
      const size_t end = std::min(b.find('\n', i), b.size());
      faults.note(c.tag, "sh reads it as a comment");
      for (; i < end; ++i) faults.note(line.tags[i], "sh reads it as a comment");
      continue;
    }
    if (oneOf(ch, ";&|<>()")) {
      faults.needsShell("the command needs the shell for " + quotedByte(ch));
      faults.note(c.tag, "sh reads " + quotedByte(ch) + " in it as an operator");
      words.end();
      continue;
    }
    if (c.tag != kTemplate && oneOf(ch, "*?[{}!")) faults.note(c.tag, "sh reads " + quotedByte(ch) + " in it as a pattern");
    if (c.tag != kTemplate && ch == '~' && !words.inWord()) faults.note(c.tag, "sh reads '~' at its start as a home folder");
    if (ch == '\'' || ch == '"') {
      q = ch == '\'' ? QuoteContext::single : QuoteContext::double_;
      quoteStart = i - 1;
      words.open();
      continue;
    }
    words.add(c);
  }
  if (q != QuoteContext::none) {
    faults.needsShell("the command has a quote that is not closed");
    for (size_t k = quoteStart; k < b.size(); ++k) faults.note(line.tags[k], "a quote around it is not closed");
  }
  return words.take();
}

// cmd reading one line of a batch file: "%%" is a percent sign, a single
// one starts a variable or a parameter of the batch file.
TaggedLine expandPercents(const TaggedLine& line, size_t from, size_t to, Faults& faults) {
  const std::string& b = line.bytes;
  TaggedLine out;
  for (size_t i = from; i < to;) {
    const Character c = characterAt(line, i, faults);
    if (c.bytes != "%") {
      out.add(c.bytes, c.tag);
      i += c.bytes.size();
      continue;
    }
    if (i + 1 < to && b[i + 1] == '%') {
      const int other = line.tags[i + 1];
      if (other != c.tag) faults.note(c.tag != kTemplate ? c.tag : other, "cmd reads a percent sign at its edge with the next one");
      out.add("%", c.tag);
      i += 2;
      continue;
    }
    faults.batchVariable();
    if (c.tag != kTemplate) {
      faults.note(c.tag, "cmd reads '%' in it as a variable of the batch file");
      ++i;
      continue;
    }
    // The template's own variable (%NAME%) or parameter (%0 ... %9, %*, %~dp0):
    // its text is the template's business, as long as no value is in it.
    size_t end = i + 1;
    size_t modifiers = end;  // %~dp0 and the like: modifiers, then the parameter's digit
    if (modifiers < to && b[modifiers] == '~')
      while (++modifiers < to && text::isAsciiLetter(b[modifiers])) continue;
    if (modifiers > end && modifiers < to && text::isAsciiDigit(b[modifiers])) {
      end = modifiers + 1;
    } else if (end < to && (text::isAsciiDigit(b[end]) || b[end] == '*')) {
      end += 1;
    } else {
      const size_t close = b.find('%', end);
      end = close < to ? close + 1 : i + 1;  // a lone percent sign is dropped
    }
    for (size_t k = i; k < end; ++k) faults.note(line.tags[k], "cmd reads it as part of a variable of the batch file");
    i = end;
  }
  return out;
}

// cmd reading a line typed or pasted at its prompt: "%%" is two percent
// signs, and the text from one percent sign to the next is a variable's name
// that cmd replaces, before anything else and inside quotes too, when the
// variable exists (%NAME%, %NAME:~1,3%, %NAME:a=b%); nothing escapes a
// percent sign there. Which variables exist is the user's, so every such
// stretch that holds a value's byte is a fault, and the rest is kept as it
// stands, as cmd keeps the name of a variable that does not exist.
TaggedLine promptPercents(const TaggedLine& line, size_t from, size_t to, Faults& faults) {
  TaggedLine out;
  std::optional<size_t> open;  // the last percent sign, which may start a name
  for (size_t i = from; i < to;) {
    const Character c = characterAt(line, i, faults);
    if (c.bytes == "%") {
      if (open) {
        faults.needsShell("the command uses a variable ('%')");
        for (size_t k = *open; k <= i; ++k)
          faults.note(line.tags[k], "a cmd prompt reads the text from a '%' to the next as a variable's name, even inside quotes");
      }
      open = i;
    }
    out.add(c.bytes, c.tag);
    i += c.bytes.size();
  }
  return out;
}

// cmd's own syntax: quotes switch its quoting, outside them a caret takes
// the next character as it is and & | < > are operators. What is left is
// the command line of each program, one per piece.
std::vector<TaggedLine> commandLines(const TaggedLine& line, Faults& faults) {
  std::vector<TaggedLine> pieces(1);
  bool quoted = false;
  for (size_t i = 0; i < line.bytes.size();) {
    const Character c = characterAt(line, i, faults);
    i += c.bytes.size();
    const char ch = c.bytes[0];
    if (c.bytes.size() == 1 && ch == '"') quoted = !quoted;
    if (c.bytes.size() == 1 && !quoted && ch == '^') {
      if (i < line.bytes.size()) {
        const Character next = characterAt(line, i, faults);
        pieces.back().add(next.bytes, next.tag);
        i += next.bytes.size();
      }
      continue;
    }
    if (c.bytes.size() == 1 && !quoted && oneOf(ch, "&|<>")) {
      faults.needsShell("the command needs the command interpreter for " + quotedByte(ch));
      faults.note(c.tag, "cmd reads " + quotedByte(ch) + " in it as an operator");
      pieces.emplace_back();
      continue;
    }
    // A CR of its own is refused as the start of another line, like LF.
    if (c.bytes.size() == 1 && ch == '\r') faults.lineBreak();
    pieces.back().add(c.bytes, c.tag);
  }
  return pieces;
}

// How a Windows program splits its command line: blanks outside quotes
// separate, 2n backslashes before a quote give n and the quote switches the
// quoting, 2n+1 give n and a literal quote; other backslashes are literal.
// Two quotes in a row inside quotes are read differently by different
// programs, so a value may not take part in them.
void splitWindows(const TaggedLine& line, Words& words, Faults& faults) {
  const std::string& b = line.bytes;
  bool quoted = false;
  for (size_t i = 0; i < b.size();) {
    const Character c = characterAt(line, i, faults);
    const char ch = c.bytes[0];
    if (c.bytes.size() == 2) {
      words.add(c);
      i += 2;
      continue;
    }
    if (ch == '\\') {
      size_t end = i;
      while (end < b.size() && b[end] == '\\') ++end;
      const size_t run = end - i;
      const bool beforeQuote = end < b.size() && b[end] == '"';
      const size_t kept = beforeQuote ? run / 2 : run;
      for (size_t k = 0; k < kept; ++k) words.add({"\\", line.tags[i + k]});
      words.open();
      if (beforeQuote && run % 2) {
        words.add({"\"", line.tags[end]});
        ++end;
      }
      i = end;
      continue;
    }
    ++i;
    if (!quoted && (ch == ' ' || ch == '\t')) {
      words.end();
      continue;
    }
    if (ch == '"') {
      if (quoted && i < b.size() && b[i] == '"')
        faults.note(c.tag != kTemplate ? c.tag : line.tags[i], "two quotes in a row inside quotes");
      quoted = !quoted;
      words.open();
      continue;
    }
    words.add(c);
  }
}

std::vector<TaggedLine> splitCmd(const TaggedLine& line, LineForm form, Faults& faults) {
  std::vector<TaggedLine> all;
  const std::string& b = line.bytes;
  for (size_t from = 0; from < b.size();) {
    size_t to = std::min(b.find('\n', from), b.size());
    const size_t next = to + 1;
    if (to > from && b[to - 1] == '\r') --to;
    const TaggedLine expanded = form == LineForm::console ? promptPercents(line, from, to, faults)
                                                          : expandPercents(line, from, to, faults);
    for (const TaggedLine& program : commandLines(expanded, faults)) {
      Words words;
      splitWindows(program, words, faults);
      for (TaggedLine& w : words.take()) all.push_back(std::move(w));
    }
    if (to < b.size()) faults.lineBreak();
    from = next;
  }
  return all;
}

}  // namespace

ShellReading readTagged(const TaggedLine& line, Shell shell, LineForm form) {
  Faults faults;
  std::vector<TaggedLine> words = shell == Shell::sh ? splitSh(line, faults) : splitCmd(line, form, faults);
  return faults.reading(std::move(words));
}

TaggedLine consoleForm(const TaggedLine& line, Shell shell) {
  if (shell != Shell::cmd) return line;
  // No trail byte of a two-byte character is a "%" (0x25).
  TaggedLine out;
  for (size_t i = 0; i < line.bytes.size(); ++i) {
    out.add(std::string_view(line.bytes).substr(i, 1), line.tags[i]);
    if (line.bytes[i] == '%' && i + 1 < line.bytes.size() && line.bytes[i + 1] == '%') ++i;
  }
  return out;
}

std::optional<std::vector<std::string>> splitCommand(std::string_view line, Shell shell, std::string& error) {
  TaggedLine tagged;
  tagged.add(line, kTemplate);
  ShellReading reading = readTagged(tagged, shell);
  if (reading.needsShell) {
    error = std::move(*reading.needsShell);
    return std::nullopt;
  }
  std::vector<std::string> words;
  for (TaggedLine& w : reading.words) words.push_back(std::move(w.bytes));
  return words;
}

}  // namespace core
