#pragma once
// Inside the kinds: each kind's public description (KindInfo) together with
// the order in which its property data lists the values. The order differs
// from the property numbering, and newer versions append values.
#include <cstdint>
#include <span>

#include "vocabulary/property.h"

namespace rt::kinds {

// How one value is written in property data.
enum class Stored : uint8_t {
  Int32,      // 32-bit little-endian
  Char16,     // one character in 16 bits (lead byte high for a two-byte GBK character)
  Counted,    // 32-bit byte length, then the bytes (texts, pictures, custom data)
  FontBytes,  // counted bytes of length 0 (no font) or 60 (a LOGFONT)
  ItemTexts,  // 16-bit count (0xFFFF, then a 32-bit count, when larger), then counted texts
};

struct DataField {
  int index;
  Stored as = Stored::Int32;
  int sinceVersion = 1;
};

struct KindDef {
  KindInfo info;
  std::span<const DataField> fields;
};

const KindDef& windowKind();
const KindDef& editBoxKind();
const KindDef& labelKind();
const KindDef& buttonKind();
const KindDef& checkBoxKind();
const KindDef& picBtnKind();
const KindDef& comboBoxKind();
const KindDef& groupBoxKind();
const KindDef& processBarKind();
const KindDef& timerKind();
const KindDef& dropTargetKind();
const KindDef& commonDlgKind();

// nullptr for a type code that is not a known kind.
const KindDef* findKindDef(uint32_t typeCode);

}  // namespace rt::kinds
