#pragma once
// Windows: a batch text in the code page of the console that reads it.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A batch text as the command interpreter of a console with code page
// `codePage` reads it: the bytes to write, and the environment variables
// (name, UTF-16 value) that hold what those bytes cannot. Each maximal run of
// characters the code page cannot hold exactly (no best-fit look-alike)
// becomes "%NAME%" of a variable whose value is that run; a run that comes
// again reuses its variable. cmd expands the variables in UTF-16 before it
// starts a program, so the program receives the characters themselves. The
// values hold no ASCII character, so nothing in them is a quote or an
// operator to cmd.
struct ConsoleBatchText {
  std::string bytes;
  std::vector<std::pair<std::wstring, std::wstring>> variables;
};
ConsoleBatchText consoleBatchText(std::string_view gbk, unsigned codePage);

// The names of those variables: this and a number from 1.
inline constexpr std::wstring_view kBatchTextVariablePrefix = L"MUXBRISK_TEXT";

}  // namespace platform
