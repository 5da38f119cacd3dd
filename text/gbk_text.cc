/*
 * Implements the byte-counting text services over GBK texts. The four search services step through
 * a text with highByteCharacterLength and call matchesAt only where a character starts, which
 * keeps any match from beginning on a trail byte. matchesAt walks the sought text by the same
 * rule, so case folding touches only one-byte characters. searchFrom turns the 1-based optional
 * start into the 0-based index that findText and replaceSubtext begin at. No state is kept between
 * calls.
 */
#include "text/gbk_text.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/gbk.h"

namespace text {

namespace {

using text::highByteCharacterLength;

// Whether `sought` lies in `text` at byte i. With `ignoreCase` the one-byte
// characters of `sought` match ASCII letters of either case; its two-byte
// characters match exactly, so a trail byte is never folded.
bool matchesAt(std::string_view text, size_t i, std::string_view sought, bool ignoreCase) {
  // The size check comes first so that text[i + k] below stays in range. Every caller passes an i
  // below the text's size.
  if (sought.size() > text.size() - i) return false;
  // Without folding a plain byte comparison is enough; the walk below exists only to keep trail
  // bytes from being folded.
  if (!ignoreCase) return text.substr(i, sought.size()) == sought;
  for (size_t k = 0; k < sought.size();) {
    // The length is taken from the sought text, so a high byte there carries its next byte into an
    // unfolded comparison, and a trail equal to a letter is never case-matched.
    const size_t length = highByteCharacterLength(sought, k);
    if (length == 1 ? text::toUpperAscii(text[i + k]) != text::toUpperAscii(sought[k])
                    : text.substr(i + k, length) != sought.substr(k, length))
      return false;
    k += length;
  }
  return true;
}

// The 0-based byte where a search from the 1-based `start` begins, or
// nullopt when start lies beyond the end.
std::optional<size_t> searchFrom(std::string_view text, std::optional<int> start) {
  // Absent, zero and negative starts all mean the beginning. A start equal to the size is the last
  // byte: for 'abc', start 3 gives index 2 and start 4 gives nullopt.
  if (!start || *start <= 1) return 0;
  if (static_cast<size_t>(*start) > text.size()) return std::nullopt;
  return static_cast<size_t>(*start - 1);
}

}  // namespace

std::string joinText(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined += piece;
  return joined;
}

int compareText(std::string_view a, std::string_view b) {
  // string_view::compare orders bytes as unsigned char, as strcmp does; the result is then reduced
  // to -1, 0 or 1.
  const int order = a.compare(b);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int textLength(std::string_view text) { return static_cast<int>(text.size()); }

std::string textLeft(std::string_view text, int count) {
  if (count <= 0) return {};
  // substr clamps a count beyond the size to the whole text.
  return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string textRight(std::string_view text, int count) {
  if (count <= 0) return {};
  // The count is clamped first, because text.size() - n would wrap if n exceeded the size.
  const size_t n = std::min(text.size(), static_cast<size_t>(count));
  return std::string(text.substr(text.size() - n));
}

int findText(std::string_view text, std::string_view sought, std::optional<int> start, bool ignoreCase) {
  const std::optional<size_t> from = searchFrom(text, start);
  if (!from) return -1;
  // An empty sought text reports 1, not the start position, whenever the start lies inside the
  // text.
  if (sought.empty()) return *from < text.size() ? 1 : -1;
  for (size_t i = *from; i < text.size(); i += highByteCharacterLength(text, i))
    if (matchesAt(text, i, sought, ignoreCase)) return static_cast<int>(i + 1);
  return -1;
}

int findTextReverse(std::string_view text, std::string_view sought, std::optional<int> start,
                    bool ignoreCase) {
  // Only the first start - 1 bytes are searched, so a start of 1 or less leaves nothing. A larger
  // start is capped at the whole text.
  if (start && *start <= 1) return -1;
  const size_t limit = start ? std::min(text.size(), static_cast<size_t>(*start - 1)) : text.size();
  if (sought.empty()) return limit > 0 ? 1 : -1;
  // Matching within the cut view lets matchesAt's length check reject a match that would run past
  // the limit, as 'bc' at byte 5 of 'abcabc' does with start 6.
  const std::string_view searched = text.substr(0, limit);
  int last = -1;
  // The loop walks forward and keeps the last hit. Lengths are measured in the whole text, so a
  // lead byte at the limit steps past it and ends the loop.
  for (size_t i = 0; i < searched.size(); i += highByteCharacterLength(text, i))
    if (matchesAt(searched, i, sought, ignoreCase)) last = static_cast<int>(i + 1);
  return last;
}

std::string replaceSubtext(std::string_view text, std::string_view oldText, std::string_view newText,
                           std::optional<int> start, std::optional<int> count, bool caseSensitive) {
  const std::optional<size_t> from = searchFrom(text, start);
  // A negative count is not caught here; it falls through as unlimited.
  if (text.empty() || oldText.empty() || !from || (count && *count == 0)) return std::string(text);
  const bool limited = count && *count > 0;
  std::string result(text.substr(0, *from));
  int replaced = 0;
  size_t i = *from;
  while (i < text.size() && !(limited && replaced == *count)) {
    if (matchesAt(text, i, oldText, !caseSensitive)) {
      result += newText;
      // Skipping the whole match keeps replacements from overlapping, so 'aaa' with 'aa' gives
      // 'ba'. newText goes only into the result and is never searched again.
      i += oldText.size();
      ++replaced;
    } else {
      const size_t length = highByteCharacterLength(text, i);
      result += text.substr(i, length);
      i += length;
    }
  }
  // Once the count is reached, or the walk ends, the remaining bytes are copied in one piece.
  result += text.substr(i);
  return result;
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator,
                                   std::optional<int> maxCount) {
  std::vector<std::string> parts;
  // The empty-text check comes before the separator check, so an empty text with an empty
  // separator also gives no element.
  if (text.empty() || (maxCount && *maxCount <= 0)) return parts;
  if (separator.empty()) return {std::string(text)};
  size_t cut = 0;
  for (size_t i = 0; i < text.size();) {
    if (!matchesAt(text, i, separator, false)) {
      i += highByteCharacterLength(text, i);
      continue;
    }
    parts.emplace_back(text.substr(cut, i - cut));
    // Returning here drops the rest of the text once maxCount elements are cut.
    if (maxCount && parts.size() == static_cast<size_t>(*maxCount)) return parts;
    i += separator.size();
    cut = i;
  }
  // A trailing separator leaves cut at the end, so no empty last element is added; ',' alone gives
  // a single empty element.
  if (cut < text.size()) parts.emplace_back(text.substr(cut));
  return parts;
}

}  // namespace text
