#pragma once
// The check after composing: the line split again as its shell will split it,
// with each byte followed to the argument it ends up in, so that a value
// that would not reach the program whole is found before the line is run.
#include <optional>
#include <string>
#include <vector>

#include "core/shell_syntax.h"

namespace core {

// Splits `line` as `shell` will (readTagged) and requires every run r to
// arrive as one contiguous piece of one argument equal to expected[r]; no
// byte of it may be read as an operator, a substitution, a variable, a
// pattern or a comment. The first run that does not, or nullopt when all do.
// The template's own syntax (a redirection, a variable of its own) is left
// to it, as long as no value's byte takes part in it.
// `form` says how the shell meets the line (readTagged).
std::optional<RunFault> findValueNotWhole(const TaggedLine& line, const std::vector<std::string>& expected,
                                          Shell shell, LineForm form = LineForm::batchFile);

}  // namespace core
