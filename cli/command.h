#pragma once
// The subcommands of muxbrisk-cli and what they share: the option reader,
// usage errors and output. Arguments arrive as UTF-8; exit status is 0 on
// success, 1 when the work failed, 2 on bad usage.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int kSuccess = 0;
inline constexpr int kFailure = 1;
inline constexpr int kBadUsage = 2;
inline constexpr int kInterrupted = 130;  // stopped by Ctrl+C, as shells report SIGINT
inline constexpr int kTerminated = 143;   // stopped by SIGTERM
inline constexpr int kHungUp = 129;       // stopped by SIGHUP (its terminal closed)

// One subcommand: its name, a one-line summary for the program's help, its
// usage text (shown by `muxbrisk-cli NAME --help`) and its entry, which gets
// the arguments after the name.
struct Command {
  std::string_view name;
  std::string_view summary;
  std::string_view usage;
  int (*run)(const std::vector<std::string>& args);
};

// Every subcommand, in the order the help lists them.
std::span<const Command> commands();

// "Muxbrisk VERSION\n": what --version prints, for the program and for
// every subcommand.
std::string versionText();

// An option a subcommand accepts: "--long" and, when not '\0', "-s"; with a
// value ("--long VALUE", "--long=VALUE", "-s VALUE", "-sVALUE") or as a plain
// switch. An optional value comes only as "--long=VALUE"; "--long" alone
// gives the empty value.
struct Option {
  std::string_view longName;
  char shortName = '\0';
  bool takesValue = false;
  bool valueOptional = false;
};

// The options and operands of one command line. "--" ends the options.
struct ParsedArgs {
  std::map<std::string, std::vector<std::string>, std::less<>> values;  // by long name
  std::vector<std::string> operands;
  bool help = false;  // -h or --help was given

  bool has(std::string_view name) const { return values.find(name) != values.end(); }
  // The last value given for the option.
  std::optional<std::string> value(std::string_view name) const;
};

// Reads `args` against `options`; on an unknown option or a missing value,
// nullopt with `error` saying which.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    std::span<const Option> options, std::string& error);

// A whole decimal number in [min, max]; nullopt for anything else.
std::optional<long long> parseNumber(std::string_view text, long long min, long long max);

// Writes to standard output or standard error (UTF-8). A byte that is not
// part of a UTF-8 character (from a file name that is not UTF-8) is written
// as the text "\xNN", never as itself or as a replacement character.
void out(std::string_view utf8);
void err(std::string_view utf8);

// `text` with each byte that is not part of a UTF-8 character as "\xNN".
std::string printable(std::string_view text);
// Whether every byte of `text` is part of a UTF-8 character.
bool isUtf8(std::string_view text);

// Reports bad usage of `command` on standard error and returns kBadUsage.
int usageError(std::string_view command, std::string_view message);

// Reports "muxbrisk-cli COMMAND: MESSAGE" on standard error and returns
// kFailure.
int failure(std::string_view command, std::string_view message);

}  // namespace cli
