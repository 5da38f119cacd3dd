// The top-level window kind.
#include "vocabulary/kinds/kind_table.h"

namespace rt::kinds {
namespace {

using enum PropType;
using enum Stored;
using namespace window;

// These 24 entries cover indices 8 to 31, which gives the count of 32 below; window::Icon and
// PropType::Icon are both qualified because the using directives bring in an Icon from each.
constexpr PropertySpec kProperties[] = {
    {Caption, Text, "Caption"},
    {BorderStyle, Pick, "BorderStyle", 2},
    {BackColor, ColourOrDefault, "BackColor", static_cast<int32_t>(kDefaultColour)},
    {BackPicture, Picture, "BackPicture"},
    {BackPictureMode, Pick, "BackPictureMode", 0},
    {BackMusic, Music, "BackMusic"},
    {MusicPlayCount, Pick, "MusicPlayCount", 0},
    {ControlBox, Boolean, "ControlBox", 1},
    {MaxButton, Boolean, "MaxButton", 0},
    {MinButton, Boolean, "MinButton", 1},
    {WindowState, Pick, "WindowState", 0},
    {Movable, Boolean, "Movable", 1},
    {window::Icon, PropType::Icon, "Icon"},
    // 21 to 25, 27, 28 and 30 are further window options that are kept in
    // the template and have no effect here; 24 names a help file.
    {Stored21, Integer, "Stored21", 0},
    {Stored22, Integer, "Stored22", 1},
    {Stored23, Integer, "Stored23", 0},
    {HelpFile, Text, "HelpFile"},
    {Stored25, Integer, "Stored25", 0},
    {ShowInTaskbar, Boolean, "ShowInTaskbar", 1},
    {Stored27, Integer, "Stored27", 0},
    {Stored28, Integer, "Stored28", 0},
    {AlwaysOnTop, Boolean, "AlwaysOnTop", 0},
    {Stored30, Integer, "Stored30", 0},
    {ClassName, Text, "ClassName"},
};

// Each of the 24 properties appears exactly once. The 13 plain entries come first, then the
// entries carrying a third number from 2 to 6, which never exceeds the kind's highest version of
// 6. The five counted entries with no number come last.
constexpr DataField kFields[] = {
    {BorderStyle},     {BackPictureMode},        {BackColor},         {MaxButton},
    {MinButton},       {ControlBox},             {WindowState},       {Movable},
    {MusicPlayCount},  {Stored21},               {Stored22},          {Stored23},
    {Stored25},        {ShowInTaskbar, Int32, 2}, {Stored27, Int32, 3}, {Stored28, Int32, 3},
    {AlwaysOnTop, Int32, 4}, {Stored30, Int32, 5}, {ClassName, Counted, 6},
    {BackPicture, Counted}, {window::Icon, Counted},     {BackMusic, Counted}, {Caption, Counted},
    {HelpFile, Counted},
};

}  // namespace

const KindDef& windowKind() {
  // 32 = 8 common + 24 own properties; the static constexpr object is shared by every call.
  static constexpr KindDef def{{Kind::Window, "window", 32, 6, true, kProperties}, kFields};
  return def;
}

}  // namespace rt::kinds
