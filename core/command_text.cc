#include "core/command_text.h"

#include <utility>
#include <vector>

#include "platform/path.h"
#include "runtime/services/text.h"

namespace core {

namespace {

using rt::services::findText;
using rt::services::findTextReverse;
using rt::services::textLeft;
using rt::services::textLength;
using rt::services::textRight;

// A command line under construction: its bytes, and for each byte whether it
// came from a value rather than from the template.
struct MarkedText {
  std::string bytes;
  std::vector<bool> fromValue;
};

// Every match of `placeholder`, left to right and without overlap; the
// search steps over two-byte characters.
MarkedText replaceMarked(const MarkedText& text, std::string_view placeholder, std::string_view value) {
  MarkedText out;
  int from = 1;
  for (int at; (at = findText(text.bytes, placeholder, from)) > 0; from = at + static_cast<int>(placeholder.size())) {
    out.bytes.append(text.bytes, from - 1, at - from);
    out.fromValue.insert(out.fromValue.end(), text.fromValue.begin() + (from - 1), text.fromValue.begin() + (at - 1));
    out.bytes += value;
    out.fromValue.insert(out.fromValue.end(), value.size(), true);
  }
  out.bytes.append(text.bytes, from - 1);
  out.fromValue.insert(out.fromValue.end(), text.fromValue.begin() + (from - 1), text.fromValue.end());
  return out;
}

// Each run of value bytes quoted for the place of the template it sits in;
// for cmd also escaped for what cmd will make of the line up to there.
std::string quoteValues(const MarkedText& text, Shell shell) {
  std::string out;
  QuoteTracker tracker(shell);
  CmdLine cmd;
  const std::string& b = text.bytes;
  for (size_t i = 0; i < b.size();) {
    if (!text.fromValue[i]) {
      const size_t n = rt::services::characterLength(b, i);
      const std::string_view c = std::string_view(b).substr(i, n);
      tracker.feed(c);
      cmd.feed(c);
      out += c;
      i += n;
      continue;
    }
    size_t end = i;
    while (end < b.size() && text.fromValue[end]) ++end;
    const bool closingQuoteFollows = end < b.size() && b[end] == '"';
    const std::string quoted =
        quoteValue(std::string_view(b).substr(i, end - i), shell, tracker.context(), closingQuoteFollows);
    out += shell == Shell::cmd ? cmd.escape(quoted) : quoted;
    i = end;
  }
  return out;
}

}  // namespace

std::string outputPath(const CommandInputs& in) {
  if (in.output) return *in.output;
  const std::string& path = in.video;
  const int length = textLength(path);
  const int lastSeparator = findTextReverse(path, std::string(1, platform::kPathSeparator));
  const std::string name = textRight(path, length - lastSeparator);
  const std::string base = textLeft(name, findTextReverse(name, ".") - 1);
  const std::string extension = textRight(path, length - findTextReverse(path, "."));
  // A path typed after a pick names its own folder; the recorded one is for a
  // bare name.
  const std::string folder = lastSeparator > 0 ? textLeft(path, lastSeparator) : in.videoDirectory;
  return folder + base + "_out." + extension;
}

std::string composeCommand(std::string_view templateText, const CommandInputs& in, Shell shell) {
  const std::pair<std::string_view, std::string> values[] = {
      {"{v}", in.video},
      {"{c}", in.cover},
      {"{a1}", in.audio1},
      {"{a2}", in.audio2},
      {"{s1}", in.subtitle1},
      {"{s2}", in.subtitle2},
      {"{al1}", in.audio1Language},
      {"{at1}", in.audio1Title},
      {"{al2}", in.audio2Language},
      {"{at2}", in.audio2Title},
      {"{sl1}", in.subtitle1Language},
      {"{st1}", in.subtitle1Title},
      {"{sl2}", in.subtitle2Language},
      {"{st2}", in.subtitle2Title},
      {"{o}", outputPath(in)},
  };
  MarkedText text{std::string(templateText), std::vector<bool>(templateText.size(), false)};
  for (const auto& [placeholder, value] : values) text = replaceMarked(text, placeholder, value);
  return quoteValues(text, shell);
}

}  // namespace core
