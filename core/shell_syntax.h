#pragma once
// The syntax of the shell that runs a composed command: how a value is put
// into a command line so that the shell hands it to the program unchanged,
// and how a command line falls apart into the program's arguments.
//
// Texts are GBK; two-byte characters are stepped over whole, so none of their
// trail bytes is taken for a quote, a backslash or an operator. Characters are
// those of code page 936 (text/gbk.h), as cmd reads the batch file.
//
// One reader per shell: each splits a line whose bytes are tagged with the
// value they came from, so that the check after composing can follow every
// value into the arguments, and splitCommand is that reading without tags.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class Shell {
  sh,   // the POSIX shell that runs the command box's lines on Linux
  cmd,  // cmd.exe running a batch file on Windows
};

// The shell of this build's batch file.
Shell nativeShell();

// Where a value lands in a command line, as far as the shell's quoting goes.
enum class QuoteContext {
  none,    // between words or inside a bare word
  double_, // inside double quotes
  single,  // inside single quotes (sh only)
};

// The bytes that put `value` into a command line at a place of `context`, so
// that the program receives it as it is. An ordinary value (no blank, no
// quote, nothing the shell reads) comes back unchanged. In context none a
// value that needs it is quoted; inside quotes it is only escaped.
// `closingQuoteFollows` says that the template's closing double quote comes
// right after the value (a Windows program then needs the backslashes before
// it doubled). For cmd this is the text the program must receive; CmdLine
// then makes it survive cmd.
std::string quoteValue(std::string_view value, Shell shell, QuoteContext context, bool closingQuoteFollows);

// cmd reading a line of a batch file: it doubles percent signs, and takes
// every double quote as switching its quoting on or off (also a quote the
// program will read as a literal one), and outside its quotes a caret
// escapes the next character. Fed the whole line in order, it escapes the
// values' bytes for the state cmd will be in there.
class CmdLine {
 public:
  // A byte of the template, passed as it is.
  void feed(std::string_view character);
  // A value as the program must receive it: percent signs doubled, and
  // & | < > ^ that cmd sees outside its quotes escaped with a caret.
  std::string escape(std::string_view text);

 private:
  bool quoted_ = false;
  bool caret_ = false;
};

// Walks a command line and reports the quote context at each byte: the
// context in force after the bytes [0, i). Only the bytes the caller marks as
// its own (`literal`) change the context; the others are values already
// quoted for it.
class QuoteTracker {
 public:
  explicit QuoteTracker(Shell shell) : shell_(shell) {}
  QuoteContext context() const { return context_; }
  // Feeds one character (one or two bytes) of the command line.
  void feed(std::string_view character);

 private:
  Shell shell_;
  QuoteContext context_ = QuoteContext::none;
  bool escaped_ = false;  // the previous character was an escape outside single quotes
};

// A command line, and for each byte the run of value bytes it was made from
// (its index in the composer's list of runs), or kTemplateTag for the
// template's own. The bytes a quoting added around or inside a value belong
// to its run.
inline constexpr int kTemplateTag = -1;
struct TaggedLine {
  std::string bytes;
  std::vector<int> tags;

  void add(std::string_view text, int tag) {
    bytes += text;
    tags.insert(tags.end(), text.size(), tag);
  }
};

// A run that does not arrive whole, and what the shell would make of it.
struct RunFault {
  size_t run;
  std::string detail;  // English
};

// What the shell makes of a tagged line.
struct ShellReading {
  // The arguments, each byte with the run it came from. For cmd, the
  // arguments of every program of the line, one after the other.
  std::vector<TaggedLine> words;
  // The first run with a byte the shell reads as its own syntax (an operator,
  // a substitution, a variable, a pattern, a comment) or that a quote left
  // open takes in; the template's own syntax is no fault.
  std::optional<RunFault> fault;
  // Why the line needs the shell itself, whoever's bytes ask for it: an
  // operator such as a pipe, a redirection or a command separator, a
  // variable or command substitution, a quote left open, for cmd a second
  // line; nullopt for a line that only hands its arguments to one program.
  // For cmd a variable of the batch file is named before anything else, as
  // cmd expands variables before it reads the rest.
  std::optional<std::string> needsShell;
};

// Where a composed line goes: into the batch file that the window runs (and
// its command box shows), or into a console, pasted by a user.
enum class LineForm { batchFile, console };

// Splits `line` as `shell` will: for sh the POSIX rules (quotes,
// backslashes, blanks, operators, comments, expansions; bash's braces and
// the exclamation mark count as patterns, and a value's exclamation mark
// inside double quotes as the history expansion of an interactive shell);
// for cmd the percent signs (of a batch file, or at a prompt for the console
// form) and carets, its operators, then the rules by which Windows programs
// split their command line. A line of the console form is one that
// consoleForm made.
ShellReading readTagged(const TaggedLine& line, Shell shell, LineForm form = LineForm::batchFile);

// A batch file's line as a user pastes it into a console of `shell`: a batch
// file makes one "%" of "%%", a cmd prompt keeps "%%" as it is, so for cmd
// each "%%" becomes "%", tagged as its first byte was. sh lines stay as
// they are.
TaggedLine consoleForm(const TaggedLine& line, Shell shell);

// The arguments the program of a one-line command receives, as the shell
// would split them: readTagged without tags. Returns nullopt, with `error`
// saying why (ShellReading::needsShell), for a line that needs the shell
// itself.
std::optional<std::vector<std::string>> splitCommand(std::string_view line, Shell shell, std::string& error);

}  // namespace core
