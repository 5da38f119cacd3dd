#pragma once
// The check after composing: the line split again as its shell will split it,
// with each byte followed to the argument it ends up in, so that a value
// that would not reach the program whole is found before the line is run.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell_syntax.h"

namespace core {

// A command line, and for each byte the run of value bytes it was made from
// (its index in the composer's list of runs), or -1 for the template's own.
// The bytes a quoting added around or inside a value belong to its run.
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

// Splits `line` as `shell` will and requires every run r to arrive as one
// contiguous piece of one argument equal to expected[r]; no byte of it may
// be read as an operator, a substitution, a variable, a pattern or a
// comment. The first run that does not, or nullopt when all do. The
// template's own syntax (a redirection, a variable of its own) is left to
// it, as long as no value's byte takes part in it.
std::optional<RunFault> findValueNotWhole(const TaggedLine& line, const std::vector<std::string>& expected,
                                          Shell shell);

}  // namespace core
