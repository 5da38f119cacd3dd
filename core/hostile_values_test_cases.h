#pragma once
// Values a user may receive as a file name or a title (a downloaded file, a
// shared folder, a dropped URI) that a shell would read as syntax if they
// went into a command line bare. Each must be refused, for the reason given,
// or reach the program as one argument, unchanged.
#include <optional>
#include <string>
#include <vector>

#include "core/command_text.h"

namespace core::testing {

struct HostileValue {
  std::string value;                             // GBK
  std::optional<CommandFault::Kind> refusedFor;  // nullopt: it must arrive whole
};

inline std::vector<HostileValue> hostileValues() {
  using Kind = CommandFault::Kind;
  // Byte 0x80 is the euro sign of code page 936, a character of its own: the
  // byte after it is one the shell reads.
  const std::string euro = "\x80";
  std::vector<HostileValue> values;
  for (const char* after : {"&calc", "|calc", "<x", ">x", "^x", "%PATH%", "\"x", " x"})
    values.push_back({euro + after + "," + euro + "x", std::nullopt});
  values.push_back({"a\rcalc", Kind::lineBreak});
  values.push_back({"a\ncalc", Kind::lineBreak});
  values.push_back({"a\r\ncalc", Kind::lineBreak});
  // A terminal acts on control bytes when the line or a message shows them.
  for (const char* v : {"\x1b]0;x\x07", "\x1b[2J", "a\tb", "a\x7f", "a\x01"})
    values.push_back({v, Kind::controlCharacter});
  values.push_back({std::string("a\0calc", 6), Kind::zeroByte});
  values.push_back({"\x81\"calc", Kind::brokenCharacter});  // a lead byte before a quote
  values.push_back({"end\xFE", Kind::brokenCharacter});     // and before the end
  for (const char* v : {"{a,b}", "!x", "$(touch pwned)", "`touch pwned`", "it's \"q\"", "-y", "~x", "#x", "*",
                        "a\\", "\\\"&calc", "%%", "^^&", "a b\\",
                        // An interactive shell's history: word 13 of the line typed so far is
                        // the title's own, with its opening quote.
                        "A!#:13;touch pwned;#", "a!!b", "!-1", "x!$"})
    values.push_back({v, std::nullopt});
  return values;
}

}  // namespace core::testing
