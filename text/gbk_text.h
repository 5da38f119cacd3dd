#pragma once
// The text services over GBK byte texts.
//
// Lengths and positions count bytes; positions are 1-based. The services that
// search walk a text by characters: a byte of 0x80 or above starts a two-byte
// character (text::highByteCharacterLength), and a match is tried only where
// a character starts, so a byte pair that straddles two characters is never
// found. Absent optional arguments are std::nullopt and take the defaults
// written beside them.
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// Text join: the pieces' bytes in order.
std::string joinText(std::initializer_list<std::string_view> pieces);

// Text comparison, byte-wise as strcmp: negative, 0 or positive.
int compareText(std::string_view a, std::string_view b);

int textLength(std::string_view text);

// The first (last) `count` bytes; empty for a count of 0 or less, the whole
// text for a count beyond its length. A two-byte character may be cut.
std::string textLeft(std::string_view text, int count);
std::string textRight(std::string_view text, int count);

// The 1-based position of the first match at or after byte `start` (absent or
// 1 or less: the beginning; beyond the end: none), or -1. An empty sought
// text gives 1 when the searched part is not empty. With `ignoreCase` ASCII
// letters match either case; two-byte characters always match exactly.
int findText(std::string_view text, std::string_view sought, std::optional<int> start = std::nullopt,
             bool ignoreCase = false);

// The position of the last match lying wholly within the first start - 1
// bytes (absent start: the whole text; 1 or less: nothing), or -1.
int findTextReverse(std::string_view text, std::string_view sought, std::optional<int> start = std::nullopt,
                    bool ignoreCase = false);

// Replaces matches of `oldText`, left to right and without overlap, from byte
// `start` on (absent: 1), at most `count` of them (absent or negative: all).
// The text comes back unchanged when it or `oldText` is empty, when start lies
// beyond the end, or when count is 0. Without `caseSensitive` ASCII letters
// match either case.
std::string replaceSubtext(std::string_view text, std::string_view oldText, std::string_view newText = {},
                           std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt,
                           bool caseSensitive = false);

// Splits at every `separator`: consecutive separators give empty elements, a
// trailing one does not. At most `maxCount` elements (absent: no limit; 0 or
// negative: none); the rest of the text is dropped. An empty text gives no
// element, an empty separator the whole text as one.
std::vector<std::string> splitText(std::string_view text, std::string_view separator = ",",
                                   std::optional<int> maxCount = std::nullopt);

}  // namespace text
