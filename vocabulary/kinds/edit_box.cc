// The edit box kind.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;
using namespace edit;

// Numbered 8 to 28 in this order, so findProperty's own[index - 8] finds each; e.g. index 19 is
// own[11], PasswordChar. PasswordChar is the one text here with a default, "*", which
// defaultProperties takes from the fifth value.
constexpr PropertySpec kProperties[] = {
    {Content, Text, "Content"},
    {BorderStyle, Pick, "BorderStyle", 1},
    {TextColor, Colour, "TextColor", 0x000000},
    {BackColor, ColourOrDefault, "BackColor", 0xFFFFFF},
    {edit::Font, PropType::Font, "Font"},
    {HideSelection, Boolean, "HideSelection", 1},
    {MaxLength, Integer, "MaxLength", 0},
    {MultiLine, Boolean, "MultiLine", 0},
    {ScrollBars, Pick, "ScrollBars", 0},
    {Alignment, Pick, "Alignment", 0},
    {InputMode, Pick, "InputMode", 0},
    {PasswordChar, Text, "PasswordChar", 0, "*"},
    {CaseConversion, Pick, "CaseConversion", 0},
    {SpinStyle, Pick, "SpinStyle", 0},
    {SpinMinimum, Integer, "SpinMinimum", 0},
    {SpinMaximum, Integer, "SpinMaximum", 100},
    {SelectionStart, Integer, "SelectionStart", 0},
    {SelectionLength, Integer, "SelectionLength", 0},
    {SelectedText, Text, "SelectedText"},  // live only, never stored
    {Binding27, Custom, "Binding27"},
    {Binding28, Custom, "Binding28"},
};

// Nine 32-bit values come first, then PasswordChar in 16 bits, so it starts at byte 40 after the
// version. The font and content follow the integers. Version 1 data ends after Content, and the
// two bindings exist only from version 2. SelectedText is absent and keeps its default.
constexpr DataField kFields[] = {
    {BorderStyle},    {TextColor},  {BackColor},          {HideSelection}, {MaxLength},
    {MultiLine},      {ScrollBars}, {Alignment},          {InputMode},     {PasswordChar, Char16},
    {CaseConversion}, {SpinStyle},  {SpinMinimum},        {SpinMaximum},   {SelectionStart},
    {SelectionLength}, {edit::Font, FontBytes}, {Content, Counted}, {Binding27, Counted, 2},
    {Binding28, Counted, 2},
};

}  // namespace

const KindDef& editBoxKind() {
  static constexpr KindDef def{{Kind::EditBox, "EditBox", 29, 2, true, kProperties}, kFields};
  return def;
}

}  // namespace rt::kinds
