// The label kind: owner-drawn static text. Besides caption, border, font,
// colours and picture it keeps further drawing options and a data binding,
// stored as they come.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;
using namespace label;

// Numbered 8 to 28 in order for findProperty. The StoredN entries are carried with the type and
// default given here, and only BackColor's default comes from kDefaultColour.
constexpr PropertySpec kProperties[] = {
    {Caption, Text, "Caption", 0, "标签"},
    {9, Integer, "Stored9", 0},
    {BorderStyle, Pick, "BorderStyle", 0},
    {11, Integer, "Stored11", 8},
    {12, Colour, "Stored12", 0x808080},
    {13, Colour, "Stored13", 0xFFFFFF},
    {14, Colour, "Stored14", 0x808080},
    {label::Font, PropType::Font, "Font"},
    {TextColor, Colour, "TextColor", 0x000000},
    {BackColor, ColourOrDefault, "BackColor", static_cast<int32_t>(kDefaultColour)},
    {BackPicture, Picture, "BackPicture"},
    {19, Integer, "Stored19", 1},
    {20, Integer, "Stored20", 0},
    {21, Colour, "Stored21", 0x808080},
    {22, Colour, "Stored22", 0xFFFFFF},
    {23, Colour, "Stored23", 0x808080},
    {24, Integer, "Stored24", 0},
    {25, Integer, "Stored25", 0},
    {26, Integer, "Stored26", 1},
    {27, Custom, "Binding27"},
    {28, Custom, "Binding28"},
};

// This is the byte order of the data, which is not the numbering: 11 comes before BorderStyle (10)
// and 26 before 25, so reordering these entries would read each value into its neighbour. The
// font, picture and caption follow the sixteen 32-bit values, and the bindings come only from
// version 2.
constexpr DataField kFields[] = {
    {9},  {11}, {BorderStyle}, {12}, {13}, {14}, {TextColor}, {BackColor},
    {19}, {20}, {21},          {22}, {23}, {24}, {26},        {25},
    {label::Font, FontBytes}, {BackPicture, Counted}, {Caption, Counted}, {27, Counted, 2},
    {28, Counted, 2},
};

}  // namespace

const KindDef& labelKind() {
  static constexpr KindDef def{{Kind::Label, "Label", 29, 2, true, kProperties}, kFields};
  return def;
}

}  // namespace rt::kinds
