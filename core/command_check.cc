/*
 * Splits a composed line again as the shell will (readTagged) and, for each expected run, gathers
 * the bytes tagged with that run's index across the resulting words. The first run that lands in
 * more than one word, has other bytes between its pieces, or arrives different from its expected
 * text is returned.
 */
#include "core/command_check.h"

#include <algorithm>
#include <utility>

namespace core {

std::optional<RunFault> findValueNotWhole(const TaggedLine& line, const std::vector<std::string>& expected,
                                          Shell shell, LineForm form) {
  ShellReading reading = readTagged(line, shell, form);
  if (reading.fault) return std::move(reading.fault);
  const std::vector<TaggedLine>& words = reading.words;
  for (size_t run = 0; run < expected.size(); ++run) {
    const int tag = static_cast<int>(run);
    size_t argumentsHoldingIt = 0;
    std::string arrived;
    bool contiguous = true;
    for (const TaggedLine& w : words) {
      // first starts past the end so that a word without the tag is skipped; tags {0,-1,0} give
      // first 0 and last 2, and the -1 between them clears contiguous.
      size_t first = w.tags.size(), last = 0;
      for (size_t k = 0; k < w.tags.size(); ++k)
        if (w.tags[k] == tag) {
          first = std::min(first, k);
          last = k;
          arrived += w.bytes[k];
        }
      if (first == w.tags.size()) continue;
      ++argumentsHoldingIt;
      for (size_t k = first; k <= last; ++k) contiguous = contiguous && w.tags[k] == tag;
    }
    if (argumentsHoldingIt > 1)
      return RunFault{run, "it would reach the program as " + std::to_string(argumentsHoldingIt) + " arguments"};
    if (!contiguous) return RunFault{run, "other text would come between its pieces"};
    if (arrived != expected[run]) return RunFault{run, "the program would receive other bytes than it holds"};
  }
  return std::nullopt;
}

}  // namespace core
