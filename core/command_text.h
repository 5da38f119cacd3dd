#pragma once
// Composing a command line: a job's template with its fifteen placeholders
// replaced by the input fields, each value quoted for the shell that will
// run the line. One routine for the window's generate button and for the
// console program.
#include <optional>
#include <string>
#include <string_view>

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
  // When set, the output path in place of the one made from the video.
  std::optional<std::string> output;
};

// The output path: the video's folder, its base name, "_out." and its
// extension. The folder is the video path's own when it has one. An output
// given in the inputs comes first.
std::string outputPath(const CommandInputs& in);

// The template with "{v}" ... "{o}" replaced, in that order, every occurrence
// of each; a value holding a later placeholder has it replaced too. A value
// that holds a blank, a quote or a character `shell` reads is quoted and
// escaped for it, or only escaped where the template already quotes the
// placeholder; every other value is inserted as it is.
std::string composeCommand(std::string_view templateText, const CommandInputs& in, Shell shell);

}  // namespace core
