// The combo box kind: an edit field with a list of items.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;
using namespace combo;

// Own properties must stand in number order from 8, since findProperty reads own[index - 8] and
// checks the number. The fourth value is the default a bag starts with, e.g. CurrentIndex -1.
// SelectedText has no entry in kFields, so it is never read or written.
constexpr PropertySpec kProperties[] = {
    {ComboType, Pick, "ComboType", 1},
    {Content, Text, "Content"},
    {MaxLength, Integer, "MaxLength", 0},
    {SelectionStart, Integer, "SelectionStart", 0},
    {SelectionLength, Integer, "SelectionLength", 0},
    {SelectedText, Text, "SelectedText"},  // live only, never stored
    {Sorted, Boolean, "Sorted", 0},
    {ItemHeightDelta, Integer, "ItemHeightDelta", 0},
    {TextColor, Colour, "TextColor", 0x000000},
    {BackColor, ColourOrDefault, "BackColor", 0xFFFFFF},
    {combo::Font, PropType::Font, "Font"},
    {CurrentIndex, Integer, "CurrentIndex", -1},
    {combo::Items, PropType::Items, "Items"},
    {ItemData, Custom, "ItemData"},
    {Binding22, Custom, "Binding22"},
    {Binding23, Custom, "Binding23"},
    {Stored24, Integer, "Stored24", 0},
};

// This is the byte order of the property data, not the numbering. Binding22 and Binding23 are read
// only from version 2, and Stored24 only from version 3. Writing always emits all of them.
constexpr DataField kFields[] = {
    {ComboType},        {MaxLength},         {SelectionStart},      {SelectionLength},
    {Sorted},           {ItemHeightDelta},   {TextColor},           {BackColor},
    {CurrentIndex},     {combo::Font, FontBytes}, {ItemData, Counted},  {Content, Counted},
    {combo::Items, ItemTexts}, {Binding22, Counted, 2}, {Binding23, Counted, 2},
    {Stored24, Int32, 3},
};

}  // namespace

const KindDef& comboBoxKind() {
  static constexpr KindDef def{{Kind::ComboBox, "ComboBox", 25, 3, true, kProperties}, kFields};
  return def;
}

}  // namespace rt::kinds
