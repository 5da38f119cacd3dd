#pragma once
// Identifiers of windows and units, and the type codes of the component kinds.
#include <cstdint>

namespace rt {

using Id = uint32_t;

// A window id: 0x?2xxxxxx. A unit of a window (the window itself or one of its
// components): 0x?6xxxxxx. The window's own unit has a zero high nibble.
constexpr bool isWindowId(Id id) { return (id & 0x0F000000u) == 0x02000000u; }
constexpr bool isUnitId(Id id) { return (id & 0x0F000000u) == 0x06000000u; }
constexpr bool isMenuItemId(Id id) { return isUnitId(id) && (id & 0xF0000000u) == 0x20000000u; }
constexpr bool isWindowOwnUnitId(Id id) { return isUnitId(id) && (id & 0xF0000000u) == 0; }
constexpr bool isClassId(Id id) { return (id & 0x0F000000u) == 0x09000000u; }

// Type code of a unit: (library number << 16) | type number.
enum class Kind : uint32_t {
  Window = 0x00010001,
  EditBox = 0x00010005,
  GroupBox = 0x00010009,
  Label = 0x0001000A,
  Button = 0x0001000B,
  CheckBox = 0x0001000C,
  ComboBox = 0x0001000E,
  ProcessBar = 0x00010013,
  CommonDlg = 0x0001001F,
  Timer = 0x00010020,
  PicBtn = 0x0001002D,
  DropTarget = 0x00020001,
};

// Every kind, the one list that code walking all kinds reads: the kinds'
// lookup by type code (vocabulary/kinds), the layout compiler's kind names
// (tools/layoutc) and the suites. A new kind is added to Kind and here; the
// kinds' definitions and each backend's factory switch over Kind without a
// default and are built with -Werror=switch, so the new kind does not build
// until it has a definition and every backend makes a control for it.
inline constexpr Kind kAllKinds[] = {
    Kind::Window,   Kind::EditBox,    Kind::GroupBox,  Kind::Label,
    Kind::Button,   Kind::CheckBox,   Kind::ComboBox,  Kind::ProcessBar,
    Kind::CommonDlg, Kind::Timer,     Kind::PicBtn,    Kind::DropTarget,
};

constexpr uint32_t libraryOf(Kind k) { return static_cast<uint32_t>(k) >> 16; }

}  // namespace rt
