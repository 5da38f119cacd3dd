#pragma once
// Composing a command line: a job's template with its fifteen placeholders
// replaced by the input fields, each value quoted for the shell that will
// run the line. One routine for the window's generate button and for the
// console program.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell_syntax.h"

namespace core {

// What the user gave for one command; texts are GBK.
struct CommandInputs {
  std::string video, cover, audio1, audio2, subtitle1, subtitle2;
  std::string audio1Language, audio1Title, audio2Language, audio2Title;
  std::string subtitle1Language, subtitle1Title, subtitle2Language, subtitle2Title;
  // The video's folder as the last pick or drop recorded it, with a trailing
  // separator; the output goes there when the video path names no folder.
  std::string videoDirectory;
  // An output the user chose (the console program's --output); empty: the
  // one derived from the video. The window leaves it empty.
  std::string output;

  friend bool operator==(const CommandInputs&, const CommandInputs&) = default;
};

// A path as the user gave it, without one pair of double quotes around it
// (and blanks outside them): Explorer's "copy as path" puts them there, and
// no file name on Windows holds a quote. Any other text comes back as it is.
std::string pastedPath(std::string_view path);

// The output path: `output` when given, else the video's folder, its base
// name, "_out." and its extension. The folder is the video path's own when it
// has one.
std::string outputPath(const CommandInputs& in);

// The template with "{v}" ... "{o}" replaced, in that order, every occurrence
// of each; a value holding a later placeholder has it replaced too. A value
// that holds a blank, a quote or a character `shell` reads is quoted and
// escaped for it, or only escaped where the template already quotes the
// placeholder; every other value is inserted as it is.
// The six paths are taken through pastedPath first.
std::string composeCommand(std::string_view templateText, const CommandInputs& in, Shell shell);

// A composed line as a user pastes it into a console of `shell`. A batch file
// makes one "%" of "%%", a cmd console keeps "%%" as it is: for cmd each "%%"
// becomes "%". sh lines come back as they are.
std::string consoleLine(std::string_view line, Shell shell);

// Why a composition was refused, and the field at fault.
struct CommandFault {
  enum class Kind {
    lineBreak,        // the value holds CR or LF: the shell would start a new command there
    zeroByte,         // the value holds a NUL byte, where the line would end
    controlCharacter, // another control byte (0x01-0x1F, 0x7F): a terminal acts on it when the line shows
    brokenCharacter,  // a lead byte that starts no whole character
    notWhole,         // the shell would not hand the value over as one piece of one argument
  };
  Kind kind;
  // The field: its placeholder, "{v}" ... "{o}"; the video's folder, which
  // only the output path holds, is "{o}".
  std::string_view placeholder;
  std::string detail;  // for notWhole: what the shell would make of it, in English
};

// composeCommand behind two locks. Before it, every value (and the video's
// folder, and the output given) is checked: a value holding a control byte
// (CR, LF, NUL, any other of 0x01-0x1F, or 0x7F), or a byte that starts no
// whole character, is refused. After it, the line is split again the way
// `shell` will split it in `form` (for cmd: percent signs, of a batch file or
// of a prompt, carets, quotes, then the rules of Windows programs; for sh:
// the POSIX rules and an interactive shell's history expansion), and every
// value must arrive as one piece of one argument, byte for byte; a line
// where one would not is refused, so a fault in the quoting becomes a
// refusal, not a command. Returns the line in `form` (for the console form,
// consoleLine of the batch file's), or nullopt with `fault` saying why.
std::optional<std::string> composeChecked(std::string_view templateText, const CommandInputs& in, Shell shell,
                                          CommandFault& fault, LineForm form = LineForm::batchFile);

// Arguments as a line of `shell`'s batch file: each quoted (for cmd also
// escaped as cmd will read it) and set apart by one blank. No check: see
// lineOfArguments.
std::string argumentsLine(const std::vector<std::string>& args, Shell shell);

// The line of a program and its arguments, behind a lock: the line is split
// again as `shell` will (splitCommand) and given only when it gives back
// exactly `argv`; nullopt otherwise, and for an argument holding CR, LF or
// NUL, which no line of a batch file carries. A rewritten command (the check's cures)
// is built with it, so that no path can change what the line does.
std::optional<std::string> lineOfArguments(const std::vector<std::string>& argv, Shell shell);

}  // namespace core
