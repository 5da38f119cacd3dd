// Looking up kinds and properties, default values and the clamps applied to
// written values.
#include <algorithm>
#include <cstring>

#include "vocabulary/kinds/kind_table.h"

namespace rt {

namespace kinds {

namespace {

// No default: a kind added to Kind does not build without its definition.
const KindDef* definitionOf(Kind kind) {
  switch (kind) {
    case Kind::Window: return &windowKind();
    case Kind::EditBox: return &editBoxKind();
    case Kind::GroupBox: return &groupBoxKind();
    case Kind::Label: return &labelKind();
    case Kind::Button: return &buttonKind();
    case Kind::CheckBox: return &checkBoxKind();
    case Kind::ComboBox: return &comboBoxKind();
    case Kind::ProcessBar: return &processBarKind();
    case Kind::CommonDlg: return &commonDlgKind();
    case Kind::Timer: return &timerKind();
    case Kind::PicBtn: return &picBtnKind();
    case Kind::DropTarget: return &dropTargetKind();
  }
  // Reached only for a value outside the Kind enumerators.
  return nullptr;
}

}  // namespace

// Matches the code against each listed kind instead of casting it to Kind, so a code between known
// ones, such as 0x00010002, gives nullptr.
const KindDef* findKindDef(uint32_t typeCode) {
  for (Kind kind : kAllKinds) {
    if (static_cast<uint32_t>(kind) == typeCode) return definitionOf(kind);
  }
  return nullptr;
}

}  // namespace kinds

const KindInfo* findKind(uint32_t typeCode) {
  const kinds::KindDef* def = kinds::findKindDef(typeCode);
  return def ? &def->info : nullptr;
}

const PropertySpec* findProperty(const KindInfo& kind, int index) {
  // The own properties are numbered from 8 without gaps.
  if (index < 8 || index >= kind.propertyCount) return nullptr;
  // E.g. an edit box's index 12 reads own[4], its Font. A table out of number order makes the
  // check below return nullptr.
  const PropertySpec& p = kind.own[index - 8];
  return p.index == index ? &p : nullptr;
}

PropertyBag defaultProperties(const KindInfo& kind) {
  // Slots 0 to 7 stay int32 zero. Each own property gets its type's alternative: text-like types
  // take defaultText and the rest take defaultInt.
  PropertyBag bag(kind.propertyCount, PropValue(int32_t{0}));
  for (const PropertySpec& p : kind.own) {
    switch (p.type) {
      case PropType::Font:
        bag[p.index] = FontValue{};
        break;
      case PropType::Items:
        bag[p.index] = ItemList{};
        break;
      case PropType::Text:
      case PropType::Picture:
      case PropType::Icon:
      case PropType::Cursor:
      case PropType::Music:
      case PropType::Custom:
        bag[p.index] = std::string(p.defaultText);
        break;
      default:
        bag[p.index] = p.defaultInt;
        break;
    }
  }
  return bag;
}

PropValue normaliseWrite(const KindInfo& kind, int index, PropValue v) {
  // Texts, fonts and item lists come back unchanged.
  int32_t* n = std::get_if<int32_t>(&v);
  if (!n) return v;
  constexpr int32_t kMaxPosition = 32627;
  // Common indexes come first, as findProperty has no spec below 8: Left -40000 becomes -32627,
  // Width -1 becomes 0, Visible 7 becomes 1.
  switch (index) {
    case common::Left:
    case common::Top:
      *n = std::clamp(*n, -kMaxPosition, kMaxPosition);
      return v;
    case common::Width:
    case common::Height:
      *n = std::clamp(*n, 0, kMaxPosition);
      return v;
    case common::Visible:
    case common::Disabled:
      *n = *n != 0;
      return v;
    default:
      break;
  }
  const PropertySpec* property = findProperty(kind, index);
  if (!property) return v;
  // Any own value not matched here is kept as written, such as a combo box's CurrentIndex of -7.
  if (property->type == PropType::Boolean) {
    *n = *n != 0;
  } else if (kind.kind == Kind::Timer && index == timer::Interval) {
    *n = std::max(*n, 0);
  } else if (kind.kind == Kind::GroupBox && index == group::CaptionAlign) {
    *n = std::clamp(*n, 0, 2);
  } else if (kind.kind == Kind::ProcessBar &&
             (index == processbar::Minimum || index == processbar::Maximum ||
              index == processbar::Position)) {
    *n = std::clamp(*n, 0, 32767);
  }
  return v;
}

void LogFont::setFace(std::string_view f) {
  // An empty name, or one too long to leave a terminating zero in the buffer, falls back to the
  // fixed default face. Zeroing the whole buffer first removes older bytes.
  if (f.empty() || f.size() >= sizeof faceName) f = "宋体";
  std::memset(faceName, 0, sizeof faceName);
  std::memcpy(faceName, f.data(), f.size());
}

}  // namespace rt
