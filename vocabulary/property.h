#pragma once
// Properties of the component kinds: their values, their types and the named
// indices by which the application and the backends address them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vocabulary/ids.h"

namespace rt {

// A Windows LOGFONT with its 32-byte face name, exactly as stored in templates.
struct LogFont {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};

  std::string face() const { return std::string(faceName, strnlen_s(faceName)); }
  // A face name of 32 bytes or more, or an empty one, becomes "宋体".
  void setFace(std::string_view f);
  bool operator==(const LogFont&) const = default;

 private:
  static size_t strnlen_s(const char* s) {
    size_t n = 0;
    while (n < sizeof faceName && s[n]) ++n;
    return n;
  }
};
static_assert(sizeof(LogFont) == 60);

// No stored font means the system's default GUI font.
using FontValue = std::optional<LogFont>;
using ItemList = std::vector<std::string>;

// Integers, picks, booleans and colours are int32; texts and byte blocks
// (pictures, icons, cursors, custom data) are std::string.
using PropValue = std::variant<int32_t, std::string, FontValue, ItemList>;

enum class PropType : uint8_t {
  Integer,
  Pick,
  Boolean,
  Colour,
  ColourOrDefault,
  Text,
  Picture,
  Icon,
  Cursor,
  Music,
  Font,
  Custom,
  Items,  // the combo box item list
};

constexpr uint32_t kDefaultColour = 0xFF000000u;  // "the system default colour"

struct PropertySpec {
  int index;
  PropType type;
  std::string_view name;
  int32_t defaultInt = 0;
  std::string_view defaultText = {};
};

struct KindInfo {
  Kind kind;
  std::string_view name;
  int propertyCount;  // common properties 0..7 included
  int highestVersion;
  bool raisesEvents;
  std::span<const PropertySpec> own;  // indices 8 and up, in index order
};

// nullptr for a type code that is not a known kind.
const KindInfo* findKind(uint32_t typeCode);
const PropertySpec* findProperty(const KindInfo& kind, int index);

// The own properties of a live component, indexed by property number
// (slots 0..7 are unused: the common properties live in the unit record).
using PropertyBag = std::vector<PropValue>;

PropertyBag defaultProperties(const KindInfo& kind);
// Fills `out` from a unit's property data block; an empty block gives the
// defaults. False for a block that is malformed or newer than the kind knows.
bool decodeProperties(const KindInfo& kind, std::string_view data, PropertyBag& out);
// Serialises at the kind's highest version.
std::string encodeProperties(const KindInfo& kind, const PropertyBag& bag);

// A value the application writes, brought into the property's range before it
// is stored: Left/Top clamped to -32627..32627, Width/Height to 0..32627,
// booleans (Visible, Disabled and the kinds' own) any non-zero to 1, a timer
// interval below 0 to 0, a group box caption alignment into 0..2, a process
// bar's Minimum, Maximum and Position into 0..32767. Other values pass as given.
PropValue normaliseWrite(const KindInfo& kind, int index, PropValue v);

// Common properties of every kind.
namespace common {
enum : int { Left = 0, Top, Width, Height, Tag, Visible, Disabled, MouseCursor };
}
namespace window {
enum : int {
  Caption = 8, BorderStyle, BackColor, BackPicture, BackPictureMode, BackMusic, MusicPlayCount,
  ControlBox, MaxButton, MinButton, WindowState, Movable, Icon, Stored21, Stored22, Stored23,
  HelpFile, Stored25, ShowInTaskbar, Stored27, Stored28, AlwaysOnTop, Stored30, ClassName,
};
}
namespace edit {
enum : int {
  Content = 8, BorderStyle, TextColor, BackColor, Font, HideSelection, MaxLength, MultiLine,
  ScrollBars, Alignment, InputMode, PasswordChar, CaseConversion, SpinStyle, SpinMinimum,
  SpinMaximum, SelectionStart, SelectionLength, SelectedText, Binding27, Binding28,
};
}
namespace label {
enum : int { Caption = 8, BorderStyle = 10, Font = 15, TextColor = 16, BackColor = 17, BackPicture = 18 };
}
namespace button {
enum : int { Picture = 8, ButtonType, Caption, HorizontalAlign, VerticalAlign, Font };
}
namespace check {
enum : int {
  Picture = 8, PushLike, Flat, Caption, TextOnLeft, HorizontalAlign, VerticalAlign, TextColor,
  BackColor, Font, Checked, Binding19, Binding20,
};
}
namespace combo {
enum : int {
  ComboType = 8, Content, MaxLength, SelectionStart, SelectionLength, SelectedText, Sorted,
  ItemHeightDelta, TextColor, BackColor, Font, CurrentIndex, Items, ItemData, Binding22,
  Binding23, Stored24,
};
}
namespace group {
enum : int { Caption = 8, CaptionAlign, TextColor, BackColor, Font };
}
namespace processbar {
enum : int { BorderStyle = 8, Vertical, Smooth, Minimum, Maximum, Position };
}
namespace dialog {
enum : int {
  DialogType = 8, Title, FileName, Filter, FilterIndex, InitialDir, DefaultExt, CreatePrompt,
  FileMustExist, OverwritePrompt, PathMustExist, NoChangeDir,
};
}
namespace timer {
enum : int { Interval = 8 };
}
namespace picbtn {
enum : int { ButtonType = 8, Checked, Picture0, Picture1, Picture2, Picture3, TransparentColor };
}
namespace drop {
enum : int { AcceptText = 8, AcceptHtml, AcceptUrl, AcceptFiles };
}

}  // namespace rt
