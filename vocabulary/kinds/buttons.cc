// The clickable kinds: push button, check box and picture button.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;

namespace push {
using namespace button;
// Push button properties with their types and names; Picture and Font are qualified because both
// the using enum PropType and the button namespace supply those names.
constexpr PropertySpec kProperties[] = {
    {button::Picture, PropType::Picture, "Picture"},
    {ButtonType, Pick, "ButtonType", 0},
    {Caption, Text, "Caption"},
    {HorizontalAlign, Pick, "HorizontalAlign", 1},
    {VerticalAlign, Pick, "VerticalAlign", 1},
    {button::Font, PropType::Font, "Font"},
};
// The same six properties in another order: entries with no Stored value first, then the counted
// picture, the font bytes and the counted caption.
constexpr DataField kFields[] = {
    {ButtonType}, {HorizontalAlign}, {VerticalAlign},
    {button::Picture, Counted}, {button::Font, FontBytes}, {Caption, Counted},
};
}  // namespace push

namespace tick {
using namespace check;
// check::Picture and check::Font are qualified for the same reason as in push.
constexpr PropertySpec kProperties[] = {
    {check::Picture, PropType::Picture, "Picture"},
    {PushLike, Boolean, "PushLike", 0},
    {Flat, Boolean, "Flat", 0},
    {Caption, Text, "Caption"},
    {TextOnLeft, Boolean, "TextOnLeft", 0},
    {HorizontalAlign, Pick, "HorizontalAlign", 0},
    {VerticalAlign, Pick, "VerticalAlign", 1},
    {TextColor, Colour, "TextColor", 0x000000},
    {BackColor, ColourOrDefault, "BackColor", static_cast<int32_t>(kDefaultColour)},
    {check::Font, PropType::Font, "Font"},
    {Checked, Boolean, "Checked", 0},
    {Binding19, Custom, "Binding19"},
    {Binding20, Custom, "Binding20"},
};
// Each of the thirteen check box properties appears once; Binding19 and Binding20 are Counted with
// an extra 2.
constexpr DataField kFields[] = {
    {PushLike},  {Flat},      {TextOnLeft}, {HorizontalAlign}, {VerticalAlign},
    {TextColor}, {BackColor}, {Checked},    {check::Picture, Counted}, {check::Font, FontBytes},
    {Caption, Counted}, {Binding19, Counted, 2}, {Binding20, Counted, 2},
};
}  // namespace tick

namespace pictured {
using namespace picbtn;
constexpr PropertySpec kProperties[] = {
    {ButtonType, Pick, "ButtonType", 0},
    {Checked, Boolean, "Checked", 0},
    {Picture0, Picture, "Picture0"},
    {Picture1, Picture, "Picture1"},
    {Picture2, Picture, "Picture2"},
    {Picture3, Picture, "Picture3"},
    {TransparentColor, ColourOrDefault, "TransparentColor", static_cast<int32_t>(kDefaultColour)},
};
// The three plain values come before the four counted pictures.
constexpr DataField kFields[] = {
    {ButtonType},         {Checked},            {TransparentColor},   {Picture0, Counted},
    {Picture1, Counted},  {Picture2, Counted},  {Picture3, Counted},
};
}  // namespace pictured

}  // namespace

// Each kind function returns a static constexpr KindDef pairing the kind's property table with its
// field table, so the returned reference stays valid for the whole program.
const KindDef& buttonKind() {
  static constexpr KindDef def{{Kind::Button, "Button", 14, 1, true, push::kProperties},
                               push::kFields};
  return def;
}

const KindDef& checkBoxKind() {
  static constexpr KindDef def{{Kind::CheckBox, "CheckBox", 21, 2, true, tick::kProperties},
                               tick::kFields};
  return def;
}

const KindDef& picBtnKind() {
  static constexpr KindDef def{{Kind::PicBtn, "PicBtn", 15, 1, true, pictured::kProperties},
                               pictured::kFields};
  return def;
}

}  // namespace rt::kinds
