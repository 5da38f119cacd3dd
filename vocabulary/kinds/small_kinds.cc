// The kinds with only a handful of properties: group box, process bar,
// timer and drop target.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;

namespace frame {
using namespace group;
// Entries must stay in index order from 8 upward, as KindInfo::own requires; the font entry
// qualifies both group::Font and PropType::Font because the two using declarations bring in a Font
// each.
constexpr PropertySpec kProperties[] = {
    {Caption, Text, "Caption"},
    {CaptionAlign, Pick, "CaptionAlign", 0},
    {TextColor, Colour, "TextColor", 0x000000},
    {BackColor, ColourOrDefault, "BackColor", static_cast<int32_t>(kDefaultColour)},
    {group::Font, PropType::Font, "Font"},
};
// The data order differs from the index order: the three entries with no storage given come first,
// then the font's bytes, then the counted caption.
constexpr DataField kFields[] = {
    {CaptionAlign}, {TextColor}, {BackColor}, {group::Font, FontBytes}, {Caption, Counted},
};
}  // namespace frame

namespace bar {
using namespace processbar;
constexpr PropertySpec kProperties[] = {
    {BorderStyle, Pick, "BorderStyle", 3},
    {Vertical, Boolean, "Vertical", 0},
    {Smooth, Boolean, "Smooth", 0},
    {Minimum, Integer, "Minimum", 0},
    {Maximum, Integer, "Maximum", 100},
    {Position, Integer, "Position", 0},
};
constexpr DataField kFields[] = {
    {BorderStyle}, {Vertical}, {Smooth}, {Minimum}, {Maximum}, {Position},
};
}  // namespace bar

namespace ticker {
constexpr PropertySpec kProperties[] = {
    {timer::Interval, Integer, "Interval", 0},
};
constexpr DataField kFields[] = {{timer::Interval}};
}  // namespace ticker

namespace dropping {
using namespace drop;
constexpr PropertySpec kProperties[] = {
    {AcceptText, Boolean, "AcceptText", 0},
    {AcceptHtml, Boolean, "AcceptHtml", 0},
    {AcceptUrl, Boolean, "AcceptUrl", 0},
    {AcceptFiles, Boolean, "AcceptFiles", 0},
};
constexpr DataField kFields[] = {{AcceptText}, {AcceptHtml}, {AcceptUrl}, {AcceptFiles}};
}  // namespace dropping

}  // namespace

const KindDef& groupBoxKind() {
  // 13 is the 8 common properties plus the 5 own ones at indices 8 to 12; the function-local
  // static constexpr object is built at compile time, and every call returns the same reference.
  static constexpr KindDef def{{Kind::GroupBox, "GroupBox", 13, 1, true, frame::kProperties},
                               frame::kFields};
  return def;
}

const KindDef& processBarKind() {
  // 14 = 8 common + 6 own properties at indices 8 to 13.
  static constexpr KindDef def{{Kind::ProcessBar, "ProcessBar", 14, 1, true, bar::kProperties},
                               bar::kFields};
  return def;
}

const KindDef& timerKind() {
  // 9 = 8 common + the single interval property.
  static constexpr KindDef def{{Kind::Timer, "Timer", 9, 1, true, ticker::kProperties},
                               ticker::kFields};
  return def;
}

const KindDef& dropTargetKind() {
  // 12 = 8 common + the four Accept flags at indices 8 to 11.
  static constexpr KindDef def{
      {Kind::DropTarget, "DropTarget", 12, 1, true, dropping::kProperties}, dropping::kFields};
  return def;
}

}  // namespace rt::kinds
