// Property data of a unit: a 32-bit version, then the kind's values in the
// order its table gives, values of newer versions last.
#include "vocabulary/kinds/kind_table.h"
#include "vocabulary/template/byte_stream.h"

namespace rt {

namespace {

using kinds::DataField;
using kinds::Stored;

// Five 32-bit values, eight flag bytes and the face buffer make 20 + 8 + 32 bytes.
constexpr size_t kLogFontSize = 60;

// Called only with exactly kLogFontSize bytes, so every read finds its bytes. The fields come in
// the order fontToBytes writes them.
LogFont fontFromBytes(std::string_view b) {
  ByteReader in(b);
  LogFont f;
  in.i32(f.height);
  in.i32(f.width);
  in.i32(f.escapement);
  in.i32(f.orientation);
  in.i32(f.weight);
  std::string_view flags, face;
  in.bytes(8, flags);
  in.bytes(sizeof f.faceName, face);
  uint8_t* flagBytes[] = {&f.italic,       &f.underline,     &f.strikeOut, &f.charSet,
                          &f.outPrecision, &f.clipPrecision, &f.quality,   &f.pitchAndFamily};
  for (size_t i = 0; i < 8; ++i) *flagBytes[i] = static_cast<uint8_t>(flags[i]);
  // The face buffer is copied as stored, without adding a terminator.
  face.copy(f.faceName, sizeof f.faceName);
  return f;
}

std::string fontToBytes(const LogFont& f) {
  ByteWriter out;
  for (int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight}) out.i32(v);
  for (uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                    f.clipPrecision, f.quality, f.pitchAndFamily}) {
    out.str().push_back(static_cast<char>(b));
  }
  out.bytes(std::string_view(f.faceName, sizeof f.faceName));
  return std::move(out.str());
}

// A one-character text in 16 bits: a single byte as it is, a two-byte GBK
// character with its lead byte in the high half.
std::string charFromWord(uint16_t w) {
  // E.g. 0x002A gives "*", and 0xA3AA gives the two bytes A3 AA. Zero stands for an empty text.
  if (w == 0) return {};
  if (w < 0x100) return std::string(1, static_cast<char>(w));
  return {static_cast<char>(w >> 8), static_cast<char>(w & 0xFF)};
}

uint16_t wordFromChar(std::string_view s) {
  if (s.empty()) return 0;
  auto lead = static_cast<uint8_t>(s[0]);
  // Only a lead byte from 0x81 upward with a second byte present takes two bytes. Any further
  // bytes are dropped, and a lone lead byte is stored as itself.
  if (lead >= 0x81 && s.size() >= 2) {
    return static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(s[1]));
  }
  return lead;
}

bool readItems(ByteReader& in, ItemList& items) {
  uint16_t shortCount;
  uint32_t count;
  if (!in.u16(shortCount)) return false;
  count = shortCount;
  // 0xFFFF in the short count means a 32-bit count follows.
  if (shortCount == 0xFFFF && !in.u32(count)) return false;
  // Each item takes at least its 4-byte length.
  if (count > in.remaining() / 4) return false;
  items.resize(count);
  for (auto& item : items) {
    if (!in.counted(item)) return false;
  }
  return true;
}

void writeItems(ByteWriter& out, const ItemList& items) {
  // 0xFFFE still fits the short count, but 0xFFFF and more need the escape, since 0xFFFF itself is
  // the marker. E.g. 70000 items are written as FF FF 70 11 01 00.
  if (items.size() < 0xFFFF) {
    out.u16(static_cast<uint16_t>(items.size()));
  } else {
    out.u16(0xFFFF);
    out.u32(static_cast<uint32_t>(items.size()));
  }
  for (const auto& item : items) out.counted(item);
}

bool readField(ByteReader& in, const DataField& f, PropValue& value) {
  switch (f.as) {
    case Stored::Int32: {
      int32_t v;
      if (!in.i32(v)) return false;
      value = v;
      return true;
    }
    case Stored::Char16: {
      uint16_t w;
      if (!in.u16(w)) return false;
      value = charFromWord(w);
      return true;
    }
    case Stored::Counted: {
      std::string s;
      if (!in.counted(s)) return false;
      value = std::move(s);
      return true;
    }
    case Stored::FontBytes: {
      std::string s;
      if (!in.counted(s)) return false;
      // Zero length is the absent font and 60 bytes a LOGFONT. Any other length fails the whole
      // block.
      if (s.empty()) {
        value = FontValue{};
      } else if (s.size() == kLogFontSize) {
        value = FontValue{fontFromBytes(s)};
      } else {
        return false;
      }
      return true;
    }
    case Stored::ItemTexts: {
      ItemList items;
      if (!readItems(in, items)) return false;
      value = std::move(items);
      return true;
    }
  }
  return false;
}

// A bag slot that holds another alternative than its property's type (a
// caller's mistake) is written as that type's empty value.
template <typename T>
T valueOr(const PropValue& v) {
  const T* p = std::get_if<T>(&v);
  return p ? *p : T{};
}

void writeField(ByteWriter& out, const DataField& f, const PropValue& value) {
  switch (f.as) {
    case Stored::Int32:
      out.i32(valueOr<int32_t>(value));
      break;
    case Stored::Char16:
      out.u16(wordFromChar(valueOr<std::string>(value)));
      break;
    case Stored::Counted:
      out.counted(valueOr<std::string>(value));
      break;
    case Stored::FontBytes: {
      FontValue font = valueOr<FontValue>(value);
      // An absent FontValue is written as zero length, so it reads back as the absent font.
      out.counted(font ? fontToBytes(*font) : std::string());
      break;
    }
    case Stored::ItemTexts:
      writeItems(out, valueOr<ItemList>(value));
      break;
  }
}

}  // namespace

// Starts from the defaults, so a value that the data's version does not contain keeps its default,
// e.g. Stored24 of a version 2 combo box. out is assigned only after the whole block has been read
// with no bytes left over, so any failure leaves it as it was. Empty data gives the defaults.
bool decodeProperties(const KindInfo& kind, std::string_view data, PropertyBag& out) {
  const kinds::KindDef* def = kinds::findKindDef(static_cast<uint32_t>(kind.kind));
  if (!def) return false;
  PropertyBag bag = defaultProperties(kind);
  if (!data.empty()) {
    ByteReader in(data);
    int32_t version;
    // Version 0, negative versions and any version newer than the kind knows are rejected.
    if (!in.i32(version) || version < 1 || version > kind.highestVersion) return false;
    for (const DataField& f : def->fields) {
      // Fields added later may stand anywhere in the table; each is skipped by its own version.
      if (f.sinceVersion > version) continue;
      if (!readField(in, f, bag[f.index])) return false;
    }
    if (!in.atEnd()) return false;
  }
  out = std::move(bag);
  return true;
}

std::string encodeProperties(const KindInfo& kind, const PropertyBag& bag) {
  const kinds::KindDef* def = kinds::findKindDef(static_cast<uint32_t>(kind.kind));
  if (!def) return {};
  ByteWriter out;
  // Always writes the highest version with every field, so older data comes back upgraded. A slot
  // missing from a short bag is written as its type's empty value.
  out.i32(kind.highestVersion);
  const PropValue none;
  for (const DataField& f : def->fields) {
    writeField(out, f, static_cast<size_t>(f.index) < bag.size() ? bag[f.index] : none);
  }
  return std::move(out.str());
}

}  // namespace rt
