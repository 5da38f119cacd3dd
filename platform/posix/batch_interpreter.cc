/*
 * Interprets the lines of a cmd batch file on Linux: parseLine turns one line into a Command after
 * %-expansion, and Runner carries it out through BatchEffects calls for printing, files, processes
 * and the shell. runBatch feeds the content to one Runner line by line, and the Runner's echo flag
 * and last shell status carry over from each line to the next. Each line is expanded with the
 * directory and status current when it is reached, so an earlier line's effects show in later
 * ones. Conditional commands keep their tail as text, which execute parses and runs only when the
 * condition holds.
 */
#include "platform/posix/batch_interpreter.h"

#include <cstdlib>
#include <optional>

#include "text/ascii.h"
#include "text/gbk.h"

namespace platform::batch {
namespace {

using text::equalsIgnoreCase;
using text::isAsciiLetter;
using text::isBlank;
using text::isGbkLead;
using text::trimBlanksLeft;
using text::trimBlanksRight;

// The message shared by every parse that finds a malformed line; the Runner prints an Invalid
// command's text as is.
constexpr std::string_view kSyntaxError = "命令语法不正确。";

// One word of a command: blanks separate words, double quotes group blanks
// into a word and are removed. Blanks and quotes are never the second byte of
// a two-byte character, so a byte scan is safe.
struct Word {
  // The word with its quotes removed; a word of only "" gives empty text.
  std::string text;
  // Set when any quote appeared, which keeps a word such as "/f" from being taken as a switch or
  // keyword.
  bool quoted = false;
};

// Takes one word off the front of `rest` and advances `rest` past it; nullopt once only blanks are
// left. A quote toggles the grouping, so a"b c"d gives the one word "ab cd".
std::optional<Word> nextWord(std::string_view& rest) {
  rest = trimBlanksLeft(rest);
  if (rest.empty()) return std::nullopt;
  Word word;
  bool inQuotes = false;
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      word.quoted = true;
    } else if (isBlank(c) && !inQuotes) {
      break;
    } else {
      word.text += c;
    }
  }
  // The closing blank stays in rest; the next call's left trim drops it.
  rest.remove_prefix(i);
  return word;
}

std::vector<Word> splitWords(std::string_view rest) {
  std::vector<Word> words;
  while (auto w = nextWord(rest)) words.push_back(std::move(*w));
  return words;
}

// A cmd switch as written before expansion: /f, /min, /a:h. A word with a
// second '/' is a path.
bool isSwitch(const Word& w) {
  // "/a:h" passes because the scan stops at ':', while "/f/x" fails at the second '/' and "/1"
  // fails at its first letter check.
  if (w.quoted || w.text.size() < 2 || w.text[0] != '/' || !isAsciiLetter(w.text[1])) return false;
  for (size_t i = 2; i < w.text.size() && w.text[i] != ':'; ++i) {
    if (!isAsciiLetter(w.text[i])) return false;
  }
  return true;
}

std::string expand(std::string_view text, const Expansion& ex) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // The second byte of a two-byte character is copied with its lead, so it is never read as '%'.
    if (isGbkLead(c) && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    // A '%' that starts none of the forms below, or that ends the text, is copied as is.
    if (c == '%' && i + 1 < text.size()) {
      if (text[i + 1] == '0') {
        out += ex.batchPath;
        i += 2;
        continue;
      }
      if (text[i + 1] == '%') {
        out += '%';
        i += 2;
        continue;
      }
      // Case is ignored, so %CD% and %Errorlevel% expand too.
      if (equalsIgnoreCase(text.substr(i + 1, 3), "cd%")) {
        out += ex.currentDirectory;
        i += 4;
        continue;
      }
      if (equalsIgnoreCase(text.substr(i + 1, 11), "errorlevel%")) {
        out += std::to_string(ex.errorLevel);
        i += 12;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// Drops %1 to %9 before the common expansion (for "%1x" the '%' and the digit go, leaving "x"),
// since no arguments are passed.
std::string expandOperand(std::string_view text, const Expansion& ex) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      ++i;
    } else {
      out += text[i];
    }
  }
  return expand(out, ex);
}

// Backslashes become slashes only after expansion, so those inside %0 or %cd% are turned as well.
std::string expandPath(std::string_view text, const Expansion& ex) {
  return toPosixSeparators(expand(text, ex));
}

Command invalid(std::string_view message) {
  Command c;
  c.kind = CommandKind::Invalid;
  c.text = message;
  return c;
}

// `rest` begins with a blank or '.', as parseLine ensures; that first byte is dropped and the
// remainder is printed expanded. For "echo. off" the '.' makes it print " off" instead of
// switching echo.
Command parseEcho(std::string_view rest, const Expansion& ex) {
  Command c;
  if (trimBlanksRight(rest).empty()) {
    c.kind = CommandKind::EchoState;
    return c;
  }
  // "echo." prints an empty line; otherwise the first blank only separates.
  const std::string_view text = rest.substr(1);
  // "echo  OFF " still switches echo off, because the word is compared with blanks trimmed on both
  // sides.
  const std::string_view word = trimBlanksRight(trimBlanksLeft(text));
  if (rest[0] != '.' && equalsIgnoreCase(word, "off")) {
    c.kind = CommandKind::EchoOff;
  } else if (rest[0] != '.' && equalsIgnoreCase(word, "on")) {
    c.kind = CommandKind::EchoOn;
  } else {
    c.kind = CommandKind::EchoText;
    c.text = expand(text, ex);
  }
  return c;
}

// Accepts /f and /t and collects each name after /im, without expansion; any other word, a quoted
// one included, makes the line invalid and the message names that word. "taskkill /f /im app.exe"
// gives args {"app.exe"}.
Command parseTaskkill(std::string_view rest) {
  Command c;
  c.kind = CommandKind::Taskkill;
  const auto words = splitWords(rest);
  for (size_t i = 0; i < words.size(); ++i) {
    const Word& w = words[i];
    if (!w.quoted && equalsIgnoreCase(w.text, "/im") && i + 1 < words.size()) {
      c.args.push_back(words[++i].text);
    } else if (w.quoted || !(equalsIgnoreCase(w.text, "/f") || equalsIgnoreCase(w.text, "/t"))) {
      return invalid("错误: 无效参数/选项 - '" + w.text + "'。");
    }
  }
  // A taskkill without any /im name is a syntax error.
  if (c.args.empty()) return invalid(kSyntaxError);
  return c;
}

Command parseDel(std::string_view rest, const Expansion& ex) {
  Command c;
  c.kind = CommandKind::Del;
  // Switches such as /q or /f are dropped; every other word is a path to delete.
  for (const Word& w : splitWords(rest)) {
    if (!isSwitch(w)) c.args.push_back(expandPath(w.text, ex));
  }
  if (c.args.empty()) return invalid(kSyntaxError);
  return c;
}

Command parseRen(std::string_view rest, const Expansion& ex) {
  std::vector<std::string> names;
  for (const Word& w : splitWords(rest)) {
    if (!isSwitch(w)) names.push_back(expandPath(w.text, ex));
  }
  // The new name is a name only, as cmd demands.
  if (names.size() != 2 || names[1].empty() || names[1].find('/') != std::string::npos) {
    return invalid(kSyntaxError);
  }
  Command c;
  c.kind = CommandKind::Ren;
  const size_t slash = names[0].rfind('/');
  const std::string directory = slash == std::string::npos ? "" : names[0].substr(0, slash + 1);
  c.args = {names[0], directory + names[1]};
  return c;
}

// "if [/i] [not] exist <path> <command>", or "if [/i] [not] <a> <op> <b>
// <command>" with op "==", "equ" or "neq": the console batch file pauses
// on a failed run with "if %errorlevel% neq 0 Pause".
Command parseIf(std::string_view rest, const Expansion& ex) {
  Command c;
  auto w = nextWord(rest);
  // /i must come before not, as the order of these checks requires.
  if (w && !w->quoted && equalsIgnoreCase(w->text, "/i")) {
    c.ignoreCase = true;
    w = nextWord(rest);
  }
  if (w && !w->quoted && equalsIgnoreCase(w->text, "not")) {
    c.negate = true;
    w = nextWord(rest);
  }
  if (!w) return invalid(kSyntaxError);
  if (!w->quoted && equalsIgnoreCase(w->text, "exist")) {
    c.kind = CommandKind::IfExist;
    const auto path = nextWord(rest);
    // Whatever follows the path, blanks included, is kept as the command to run.
    const std::string_view command = trimBlanksLeft(rest);
    if (!path || command.empty()) return invalid(kSyntaxError);
    c.args.push_back(expandPath(path->text, ex));
    c.text = command;
    return c;
  }
  // "a==b" may stand without blanks around the operator.
  std::string left = w->text, op, right;
  // "x==y" splits into "x" and "y"; for "x== y" the right side is the next word. A quoted word is
  // never split.
  if (const size_t at = left.find("=="); at != std::string::npos && !w->quoted) {
    op = "==";
    right = left.substr(at + 2);
    left.resize(at);
    if (right.empty()) {
      const auto r = nextWord(rest);
      if (!r) return invalid(kSyntaxError);
      right = r->text;
    }
  } else {
    const auto o = nextWord(rest);
    const auto r = nextWord(rest);
    if (!o || !r || o->quoted) return invalid(kSyntaxError);
    op = o->text;
    right = r->text;
  }
  const std::string_view command = trimBlanksLeft(rest);
  if (command.empty()) return invalid(kSyntaxError);
  // neq becomes an equality test with the negation flipped, so "not a neq b" tests whether a
  // equals b.
  if (equalsIgnoreCase(op, "neq")) {
    c.negate = !c.negate;
  } else if (op != "==" && !equalsIgnoreCase(op, "equ")) {
    return invalid(kSyntaxError);
  }
  // The batch files run here get no arguments: %1 to %9 stand for nothing,
  // and a comparison with nothing on one side is cmd's syntax error.
  c.args = {expandOperand(left, ex), expandOperand(right, ex)};
  if (c.args[0].empty() || c.args[1].empty()) return invalid(kSyntaxError);
  c.kind = CommandKind::IfEqual;
  c.text = command;
  return c;
}

Command parseStart(std::string_view rest, const Expansion& ex) {
  Command c;
  c.kind = CommandKind::Start;
  auto words = splitWords(rest);
  size_t i = 0;
  // Only a quoted first word is taken as the title: start "" /min app.exe x gives args {"app.exe",
  // "x"}.
  if (i < words.size() && words[i].quoted) ++i;  // the window title
  while (i < words.size() && isSwitch(words[i])) {
    // "/d <dir>" takes the next word; the others stand alone.
    if (equalsIgnoreCase(words[i].text, "/d") && i + 1 < words.size()) ++i;
    ++i;
  }
  if (i == words.size()) return invalid(kSyntaxError);
  // The program is path-expanded, while its arguments are only expanded and keep their
  // backslashes.
  c.args.push_back(expandPath(words[i].text, ex));
  for (++i; i < words.size(); ++i) c.args.push_back(expand(words[i].text, ex));
  return c;
}

Command parseExit(std::string_view rest) {
  Command c;
  c.kind = CommandKind::Exit;
  for (const Word& w : splitWords(rest)) {
    // "exit /b 3" gives 3; only the first word other than /b is read, and atoi turns a non-number
    // into 0.
    if (!w.quoted && equalsIgnoreCase(w.text, "/b")) continue;
    c.exitCode = std::atoi(w.text.c_str());
    break;
  }
  return c;
}

}  // namespace

std::string toPosixSeparators(std::string_view gbkPath) {
  std::string out(gbkPath);
  for (size_t i = 0; i < out.size(); ++i) {
    // The trail byte of a two-byte character is skipped, so a backslash value there stays
    // unchanged.
    if (isGbkLead(out[i]) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == '\\') {
      out[i] = '/';
    }
  }
  return out;
}

// A redirection or pipe outside two-byte characters: such an echo line is
// the shell's to run, as cmd would redirect it.
bool redirects(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (isGbkLead(text[i])) {
      ++i;
    } else if (text[i] == '>' || text[i] == '<' || text[i] == '|') {
      return true;
    }
  }
  return false;
}

Command parseLine(std::string_view line, const Expansion& ex) {
  bool quiet = false;
  std::string_view s = trimBlanksLeft(line);
  // Any number of leading '@'s, with blanks between them allowed, make the line quiet.
  while (!s.empty() && s.front() == '@') {
    quiet = true;
    s = trimBlanksLeft(s.substr(1));
  }
  s = trimBlanksRight(s);

  Command c;
  if (s.empty() || s.front() == ':') {
    c.quiet = true;  // empty lines, labels and "::" comments are never echoed
    return c;
  }

  // The keyword is the leading run of ASCII letters; a line that starts with a digit or '%' has an
  // empty keyword and goes to the shell.
  size_t n = 0;
  while (n < s.size() && isAsciiLetter(s[n])) ++n;
  const std::string_view keyword = s.substr(0, n);
  const std::string_view rest = s.substr(n);
  // A keyword glued to what follows is not a built-in (echo. aside): "delx" or "echo>f" goes to
  // the shell whole.
  const bool separated = rest.empty() || isBlank(rest.front());

  // An echo with a redirection or pipe is left to the shell, so its output goes where cmd would
  // send it.
  if (equalsIgnoreCase(keyword, "echo") && (separated || rest.front() == '.') && !redirects(rest)) {
    c = parseEcho(rest, ex);
  } else if (!separated) {
    c.kind = CommandKind::Shell;
  } else if (equalsIgnoreCase(keyword, "rem")) {
    c.kind = CommandKind::Nothing;
  } else if (equalsIgnoreCase(keyword, "pause")) {
    c.kind = CommandKind::Pause;
  } else if (equalsIgnoreCase(keyword, "taskkill")) {
    c = parseTaskkill(rest);
  } else if (equalsIgnoreCase(keyword, "del") || equalsIgnoreCase(keyword, "erase")) {
    c = parseDel(rest, ex);
  } else if (equalsIgnoreCase(keyword, "ren") || equalsIgnoreCase(keyword, "rename")) {
    c = parseRen(rest, ex);
  } else if (equalsIgnoreCase(keyword, "if")) {
    c = parseIf(rest, ex);
  } else if (equalsIgnoreCase(keyword, "start")) {
    c = parseStart(rest, ex);
  } else if (equalsIgnoreCase(keyword, "exit")) {
    c = parseExit(rest);
  } else {
    c.kind = CommandKind::Shell;
  }
  // The shell gets the line with the '@'s and outer blanks removed but otherwise unexpanded.
  if (c.kind == CommandKind::Shell) c.text = s;
  c.quiet = quiet;
  return c;
}

namespace {

using DeleteResult = BatchEffects::DeleteResult;
using RenameResult = BatchEffects::RenameResult;

// Executes parsed lines against BatchEffects and keeps the echo flag and the status of the last
// shell line between calls. It stores a reference to the batch path, so that string must outlive
// the Runner.
class Runner {
 public:
  Runner(const std::string& batchPath, BatchEffects& fx) : batchPath_(batchPath), fx_(fx) {}

  // Runs one line; returns the exit code when the line ends the script.
  std::optional<int> runLine(std::string_view line) {
    // Built afresh for every line, so each line sees the directory and status left by the lines
    // before it.
    const Expansion ex{batchPath_, fx_.currentDirectory(), lastStatus_};
    const Command c = parseLine(line, ex);
    // Echo prints the raw line, before expansion, behind the current directory as cmd's prompt
    // does.
    if (echo_ && !c.quiet) {
      fx_.print("\n" + ex.currentDirectory + ">" + std::string(trimBlanksRight(trimBlanksLeft(line))) + "\n");
    }
    return execute(c, ex);
  }
  // The exit code of the last line handed to the shell.
  int lastStatus() const { return lastStatus_; }

 private:
  // Returns an exit code only for Exit, including an Exit reached through a condition.
  std::optional<int> execute(const Command& c, const Expansion& ex) {
    switch (c.kind) {
      case CommandKind::Nothing:
        break;
      case CommandKind::EchoOn:
      case CommandKind::EchoOff:
        echo_ = c.kind == CommandKind::EchoOn;
        break;
      case CommandKind::EchoState:
        fx_.print(echo_ ? "ECHO 处于打开状态。\n" : "ECHO 处于关闭状态。\n");
        break;
      case CommandKind::EchoText:
        fx_.print(c.text + "\n");
        break;
      case CommandKind::Pause:
        fx_.print("请按任意键继续. . .");
        fx_.waitForKey();
        fx_.print("\n");
        break;
      case CommandKind::Taskkill:
        for (const auto& name : c.args) {
          if (fx_.killByName(name) == 0) fx_.print("错误: 没有找到进程 \"" + name + "\"。\n");
        }
        break;
      case CommandKind::Del:
        for (const auto& path : c.args) del(path);
        break;
      case CommandKind::Ren:
        ren(c.args[0], c.args[1]);
        break;
      case CommandKind::IfExist:
        if (fx_.exists(c.args[0]) != c.negate) {
          // The tail is parsed with the enclosing line's expansion and is not echoed by itself.
          Command inner = parseLine(c.text, ex);
          return execute(inner, ex);
        }
        break;
      case CommandKind::IfEqual:
        if ((c.ignoreCase ? equalsIgnoreCase(c.args[0], c.args[1]) : c.args[0] == c.args[1]) != c.negate) {
          Command inner = parseLine(c.text, ex);
          return execute(inner, ex);
        }
        break;
      case CommandKind::Start:
        if (!fx_.startDetached(c.args)) fx_.print("系统找不到文件 " + c.args[0] + "。\n");
        break;
      case CommandKind::Exit:
        return c.exitCode;
      case CommandKind::Shell:
        // Only shell lines set the status; built-ins such as del or ren leave %errorlevel%
        // unchanged.
        lastStatus_ = fx_.runShell(c.text);
        break;
      case CommandKind::Invalid:
        fx_.print(c.text + "\n");
        break;
    }
    return std::nullopt;
  }

  void del(const std::string& path) {
    switch (fx_.deleteFile(path)) {
      case DeleteResult::Deleted:
        break;
      case DeleteResult::Missing:
        fx_.print("找不到 " + path + "\n");
        break;
      case DeleteResult::IsDirectory:
      case DeleteResult::Failed:
        fx_.print(path + "\n拒绝访问。\n");
        break;
    }
  }

  void ren(const std::string& from, const std::string& to) {
    switch (fx_.renameFile(from, to)) {
      case RenameResult::Renamed:
        break;
      case RenameResult::Missing:
        fx_.print("系统找不到指定的文件。\n");
        break;
      case RenameResult::TargetExists:
      case RenameResult::Failed:
        fx_.print("存在一个重名文件，或是找不到文件。\n");
        break;
    }
  }

  const std::string& batchPath_;
  BatchEffects& fx_;
  // Echo starts on, as in cmd.
  bool echo_ = true;
  int lastStatus_ = 0;
};

}  // namespace

// Splits at '\n' and drops a trailing '\r', so CRLF and LF files read alike; a final line without
// a newline still runs.
int runBatch(std::string_view content, const std::string& batchPath, BatchEffects& effects) {
  Runner runner(batchPath, effects);
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Exit returns its code at once; otherwise the result is the last shell status.
    if (const auto code = runner.runLine(line)) return *code;
    // cmd reads the file again for every line: once it is gone, the script
    // ends. This is what makes "del %0" the last line that runs.
    if (!effects.exists(batchPath)) return runner.lastStatus();
  }
  return runner.lastStatus();
}

}  // namespace platform::batch
