#pragma once
// The batch interpreter of the Linux build: runs the batch files the system
// writes (the console command file and the self-replacement script) the way
// cmd runs them on Windows.
//
// It knows the lines the system writes, with cmd's case-insensitive keywords:
//   @ prefix, echo on/off, echo <text>, echo.   echo state and printed text
//   :: and : labels, rem                          comments, do nothing
//   pause                                         prompt, then one key
//   taskkill [/f] /im <name>                      end processes by name
//   del <path>...                                 delete files
//   ren <path> <name>                             rename within the directory
//   if [not] exist <path> <command>               conditional command
//   if [not] <a> ==|equ|neq <b> <command>         comparison of two words
//   start ["title"] <program> [args]              start a detached program
//   exit [/b] [code]                              stop
// Built-in commands expand %0 (the batch file as named), %cd% (the current
// directory), %errorlevel% (the exit code of the last line handed to the
// shell) and %% (a percent sign) after splitting into words, so a
// directory with blanks stays one word, and take '\' as a path separator.
// Any other line is handed to the shell unchanged: on Linux the command box
// holds shell syntax.
//
// Like cmd, the interpreter stops when the batch file no longer exists after
// a line, so "del %0" ends the script.
//
// Texts here are GBK bytes. The core is pure: every effect on the system goes
// through BatchEffects, so tests run it against a recording double.
#include <string>
#include <string_view>
#include <vector>

namespace platform::batch {

enum class CommandKind {
  Nothing,    // empty line, comment or label
  EchoOn,
  EchoOff,
  EchoState,  // "echo" alone: report the state
  EchoText,   // text: the words to print
  Pause,
  Taskkill,   // args: the image names
  Del,        // args: the paths
  Ren,        // args: source path, new path in the same directory
  IfExist,    // args[0]: the path; text: the command to run; negate: "not"
  IfEqual,    // args: the two words compared; text: the command; negate: "not" or "neq"
  Start,      // args: program and its arguments
  Exit,       // exitCode
  Shell,      // text: the line for the shell
  Invalid,    // text: the message to print
};

struct Command {
  CommandKind kind = CommandKind::Nothing;
  bool quiet = false;  // began with '@': not echoed before it runs
  bool negate = false;
  bool ignoreCase = false;  // "if /i": the words compare without regard to case
  int exitCode = 0;
  std::vector<std::string> args;
  std::string text;
};

// What a line's %0 and %cd% stand for.
struct Expansion {
  std::string batchPath;         // as named on the command line
  std::string currentDirectory;  // without a trailing separator
  int errorLevel = 0;            // the exit code of the last shell line
};

// Parses one line (without its line end).
Command parseLine(std::string_view line, const Expansion& expansion);

// Replaces each '\' that is a character of its own (not the second byte of a
// two-byte character) with '/'.
std::string toPosixSeparators(std::string_view gbkPath);

// The side effects of the commands. Paths are GBK, with '/' separators.
class BatchEffects {
 public:
  enum class DeleteResult { Deleted, Missing, IsDirectory, Failed };
  enum class RenameResult { Renamed, Missing, TargetExists, Failed };

  virtual ~BatchEffects() = default;
  virtual void print(std::string_view gbkText) = 0;  // to the console as is
  virtual void waitForKey() = 0;                     // returns at once without a terminal
  virtual std::string currentDirectory() = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual DeleteResult deleteFile(const std::string& path) = 0;
  virtual RenameResult renameFile(const std::string& from, const std::string& to) = 0;
  virtual int killByName(const std::string& imageName) = 0;  // processes ended
  virtual bool startDetached(const std::vector<std::string>& argv) = 0;
  virtual int runShell(const std::string& gbkLine) = 0;  // waits; exit code (128 + signal when killed)
};

// Runs the lines of a batch file's content (GBK, CR LF or LF line ends).
// Returns the exit code: the one given to "exit", else that of the last line
// handed to the shell (0 when there was none), as cmd /c ends with the last
// command's error level.
int runBatch(std::string_view content, const std::string& batchPath, BatchEffects& effects);

}  // namespace platform::batch
