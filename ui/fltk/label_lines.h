#pragma once
// Where a label's text breaks into lines, the way Windows draws word-broken
// static text: at blanks, between two characters when either is a CJK
// character (ideographs, kana, hangul, full-width forms and punctuation),
// and inside a word that is wider than the whole line. A closing mark ("，"
// "。" "：" "）" ...) stays on the line of the character before it and an
// opening mark ("（" "《" ...) on the line of the character after it.
// Explicit line breaks ('\n') stay.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::fltk {

// The width of a run of UTF-8 text in pixels, in the font it is drawn in.
using MeasureText = std::function<double(std::string_view)>;

// The lines of `text` (UTF-8) in a box `width` pixels wide. A line is as
// wide as the runs between its break places together (each measured once,
// as FLTK adds up the widths of words) and fits when that width, in whole
// pixels, is at most `width`. The blanks where a
// line breaks belong to neither line; every line holds at least one
// character, so a box narrower than a character still shows one a line.
std::vector<std::string> breakLabelLines(std::string_view text, int width, const MeasureText& measure);

}  // namespace ui::fltk
