/*
 * Checks decodeProperties and encodeProperties against property data built by hand, byte by byte,
 * without the library's ByteWriter. Data turns an order string into bytes and remembers each
 * token, so a test can rebuild the bag it should decode to: the kind's defaults with each written
 * property set to its marker. orders() gives the byte order of every kind at every version from 1
 * to its highest. The tests decode each order, compare re-encoded bytes at the highest version,
 * upgrade older versions, and reject truncated, overlong or wrongly versioned blocks. They then
 * probe the font length, the wide item count and the password character.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "vocabulary/property.h"

namespace rt {
namespace {

const KindInfo& kind(Kind k) { return *findKind(static_cast<uint32_t>(k)); }

// Property data written by hand from an order such as "i9 s8 f12": a letter
// for the encoding (i 32-bit, c 16-bit character, s counted bytes, f font,
// L item list) and the property number. Each value is a marker derived from
// its number, so a value read into the wrong property shows.
class Data {
 public:
  // The version leads the block as a 32-bit little-endian value.
  explicit Data(int32_t version) { u32(static_cast<uint32_t>(version)); }

  void u32(uint32_t v) {
    // Writes the low byte first.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u16(uint16_t v) {
    bytes_.push_back(static_cast<char>(v));
    bytes_.push_back(static_cast<char>(v >> 8));
  }
  void counted(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes_.append(s);
  }
  void fields(std::string_view order) {
    std::istringstream words{std::string(order)};
    std::string w;
    while (words >> w) {
      // E.g. "i9" writes intMarker(9), 9007, in four bytes, and "c19" writes 'A' + 19 in two. An L
      // token always writes a count of 2 and two items, and an unknown letter fails the test.
      int index = std::stoi(w.substr(1));
      switch (w[0]) {
        case 'i': u32(static_cast<uint32_t>(intMarker(index))); break;
        case 'c': u16(static_cast<uint16_t>('A' + index)); break;
        case 's': counted(textMarker(index)); break;
        case 'f': font(index); break;
        case 'L':
          u16(2);
          for (const auto& item : itemsMarker(index)) counted(item);
          break;
        default: FAIL() << w;
      }
      written_.push_back(w);
    }
  }

  // Markers differ for every number, so a value decoded into the wrong slot cannot equal the
  // expected one.
  static int32_t intMarker(int index) { return index * 1000 + 7; }
  static std::string textMarker(int index) { return "v" + std::to_string(index); }
  static ItemList itemsMarker(int index) {
    return {"a" + std::to_string(index), "b" + std::to_string(index)};
  }
  static LogFont fontMarker(int index) {
    LogFont f;
    f.height = -index;
    f.weight = 700;
    f.italic = 1;
    f.charSet = 134;
    f.quality = 2;
    f.setFace("F" + std::to_string(index));
    return f;
  }

  // The value each written property must decode to.
  PropValue expected(const std::string& w) const {
    int index = std::stoi(w.substr(1));
    switch (w[0]) {
      case 'i': return intMarker(index);
      // 'A' + index stays below 0x100 for these numbers, so the character decodes back to a single
      // byte.
      case 'c': return std::string(1, static_cast<char>('A' + index));
      case 's': return textMarker(index);
      case 'f': return FontValue{fontMarker(index)};
      // Reached for the L tokens.
      default: return itemsMarker(index);
    }
  }

  const std::string& bytes() const { return bytes_; }
  const std::vector<std::string>& written() const { return written_; }

 private:
  void font(int index) {
    const LogFont f = fontMarker(index);
    // Same layout as fontToBytes but written independently, with the 60-byte length first.
    u32(60);
    for (int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight}) {
      u32(static_cast<uint32_t>(v));
    }
    for (uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                      f.clipPrecision, f.quality, f.pitchAndFamily}) {
      bytes_.push_back(static_cast<char>(b));
    }
    bytes_.append(f.faceName, sizeof f.faceName);
  }

  std::string bytes_;
  std::vector<std::string> written_;
};

// The order of values of every kind at every version, as the format lists it.
struct Order {
  Kind kind;
  int version;
  std::string_view fields;
};
// In window data, the values added at versions 2 to 6 sit between these 32-bit values and the
// texts, not at the end. Decoding copes because it skips each field by its own sinceVersion.
constexpr std::string_view kWindowHead = "i9 i12 i10 i16 i17 i15 i18 i19 i14 i21 i22 i23 i25 ";
constexpr std::string_view kWindowTail = " s11 s20 s13 s8 s24";
// c19 is the 16-bit password character. The font comes after all the integers, and the content
// comes last.
constexpr std::string_view kEditHead =
    "i9 i10 i11 i13 i14 i15 i16 i17 i18 c19 i20 i21 i22 i23 i24 i25 f12 s8";
constexpr std::string_view kLabelHead =
    "i9 i11 i10 i12 i13 i14 i16 i17 i19 i20 i21 i22 i23 i24 i26 i25 f15 s18 s8";
constexpr std::string_view kCheckHead = "i9 i10 i12 i13 i14 i15 i16 i18 s8 f17 s11";
// L20 ends version 1 data. Version 2 appends s22 s23, and version 3 also appends i24.
constexpr std::string_view kComboHead = "i8 i10 i11 i12 i14 i15 i16 i17 i19 f18 s21 s9 L20";

std::vector<Order> orders() {
  auto join = [](std::string_view a, std::string_view b, std::string_view c = {}) {
    return std::string(a) + std::string(b) + std::string(c);
  };
  // Static because Order holds a string_view, and the texts must outlive the returned vector.
  static const std::string window[] = {
      join(kWindowHead, "", kWindowTail),
      join(kWindowHead, "i26", kWindowTail),
      join(kWindowHead, "i26 i27 i28", kWindowTail),
      join(kWindowHead, "i26 i27 i28 i29", kWindowTail),
      join(kWindowHead, "i26 i27 i28 i29 i30", kWindowTail),
      join(kWindowHead, "i26 i27 i28 i29 i30 s31", kWindowTail),
  };
  static const std::string edit2 = join(kEditHead, " s27 s28");
  static const std::string label2 = join(kLabelHead, " s27 s28");
  static const std::string check2 = join(kCheckHead, " s19 s20");
  static const std::string combo2 = join(kComboHead, " s22 s23");
  static const std::string combo3 = join(kComboHead, " s22 s23 i24");
  // Every one of the twelve kinds appears, at each version from 1 up to its highest.
  return {
      {Kind::Window, 1, window[0]},
      {Kind::Window, 2, window[1]},
      {Kind::Window, 3, window[2]},
      {Kind::Window, 4, window[3]},
      {Kind::Window, 5, window[4]},
      {Kind::Window, 6, window[5]},
      {Kind::EditBox, 1, kEditHead},
      {Kind::EditBox, 2, edit2},
      {Kind::Label, 1, kLabelHead},
      {Kind::Label, 2, label2},
      {Kind::Button, 1, "i9 i11 i12 s8 f13 s10"},
      {Kind::CheckBox, 1, kCheckHead},
      {Kind::CheckBox, 2, check2},
      {Kind::ComboBox, 1, kComboHead},
      {Kind::ComboBox, 2, combo2},
      {Kind::ComboBox, 3, combo3},
      {Kind::GroupBox, 1, "i9 i10 i11 f12 s8"},
      {Kind::ProcessBar, 1, "i8 i9 i10 i11 i12 i13"},
      {Kind::Timer, 1, "i8"},
      {Kind::CommonDlg, 1,
       "i8 i12 i15 i16 i17 i18 i19 i20 i21 i22 i23 i24 i25 i26 i27 "
       "s9 s10 s11 s13 s14 s28 s29"},
      {Kind::PicBtn, 1, "i8 i9 i14 s10 s11 s12 s13"},
      {Kind::DropTarget, 1, "i8 i9 i10 i11"},
  };
}

std::string traceOf(const Order& o) {
  return std::string(kind(o.kind).name) + " version " + std::to_string(o.version);
}

TEST(PropertyData, EachVersionDecodesItsValuesAndDefaultsTheRest) {
  for (const Order& o : orders()) {
    SCOPED_TRACE(traceOf(o));
    const KindInfo& k = kind(o.kind);
    Data data(o.version);
    data.fields(o.fields);
    PropertyBag bag;
    ASSERT_TRUE(decodeProperties(k, data.bytes(), bag));
    PropertyBag expected = defaultProperties(k);
    // Properties absent from the data, such as SelectedText, must keep the kind's default.
    for (const std::string& w : data.written()) expected[std::stoi(w.substr(1))] = data.expected(w);
    for (int i = 8; i < k.propertyCount; ++i) EXPECT_EQ(bag[i], expected[i]) << "property " << i;
  }
}

TEST(PropertyData, HighestVersionRoundTripsByteForByte) {
  for (const Order& o : orders()) {
    const KindInfo& k = kind(o.kind);
    if (o.version != k.highestVersion) continue;
    SCOPED_TRACE(traceOf(o));
    Data data(o.version);
    data.fields(o.fields);
    PropertyBag bag;
    ASSERT_TRUE(decodeProperties(k, data.bytes(), bag));
    // Byte equality shows that each kind's field table matches its order string in both sequence
    // and encoding.
    EXPECT_EQ(encodeProperties(k, bag), data.bytes());
  }
}

TEST(PropertyData, OlderVersionsAreWrittenBackAtTheHighest) {
  for (const Order& o : orders()) {
    const KindInfo& k = kind(o.kind);
    if (o.version == k.highestVersion) continue;
    SCOPED_TRACE(traceOf(o));
    Data data(o.version);
    data.fields(o.fields);
    PropertyBag bag, again;
    ASSERT_TRUE(decodeProperties(k, data.bytes(), bag));
    const std::string written = encodeProperties(k, bag);
    // Versions stay below 256, so the low byte alone shows the version written.
    EXPECT_EQ(static_cast<uint8_t>(written[0]), k.highestVersion);
    ASSERT_TRUE(decodeProperties(k, written, again));
    // Values added since the older version were defaults when decoded and stay so after the round
    // trip.
    EXPECT_EQ(again, bag);
  }
}

TEST(PropertyData, DefaultsRoundTripAndEmptyDataMeansDefaults) {
  for (const Order& o : orders()) {
    const KindInfo& k = kind(o.kind);
    if (o.version != k.highestVersion) continue;
    SCOPED_TRACE(traceOf(o));
    // A one-slot bag holding 5 shows that decoding empty data replaces the whole bag.
    PropertyBag bag{PropValue(int32_t{5})};
    ASSERT_TRUE(decodeProperties(k, "", bag));
    EXPECT_EQ(bag, defaultProperties(k));
    PropertyBag again;
    ASSERT_TRUE(decodeProperties(k, encodeProperties(k, bag), again));
    EXPECT_EQ(again, bag);
  }
}

TEST(PropertyData, BadBlocksAreRejectedAndLeaveTheBagAlone) {
  for (const Order& o : orders()) {
    const KindInfo& k = kind(o.kind);
    if (o.version != k.highestVersion) continue;
    SCOPED_TRACE(traceOf(o));
    Data data(o.version);
    data.fields(o.fields);
    const std::string& full = data.bytes();
    const PropertyBag untouched{PropValue(int32_t{42})};
    PropertyBag bag = untouched;
    // Every proper prefix fails, from one byte, too short for the version, to one byte short of
    // the end.
    for (size_t n = 1; n < full.size(); ++n) {
      EXPECT_FALSE(decodeProperties(k, std::string_view(full).substr(0, n), bag)) << n;
    }
    EXPECT_FALSE(decodeProperties(k, full + "x", bag)) << "trailing byte";
    std::string tooNew = full;
    // Only the low byte of the version changes, which is enough for these small versions.
    tooNew[0] = static_cast<char>(k.highestVersion + 1);
    EXPECT_FALSE(decodeProperties(k, tooNew, bag)) << "newer version";
    std::string zero = full;
    zero[0] = 0;
    EXPECT_FALSE(decodeProperties(k, zero, bag)) << "version 0";
    // No failing call assigned to the bag.
    EXPECT_EQ(bag, untouched);
  }
}

TEST(PropertyData, FontIsEitherAbsentOrSixtyBytes) {
  const KindInfo& k = kind(Kind::GroupBox);
  for (uint32_t length : {0u, 30u, 59u, 61u}) {
    SCOPED_TRACE(length);
    Data data(1);
    // Group box version 1 holds three integers, then the font's counted bytes of the given length,
    // then the caption. Lengths 30, 59 and 61 reach the font check and fail it; only 0 passes.
    data.fields("i9 i10 i11");
    data.counted(std::string(length, '\0'));
    data.counted("cap");
    PropertyBag bag;
    EXPECT_EQ(decodeProperties(k, data.bytes(), bag), length == 0);
    if (length == 0) {
      EXPECT_EQ(bag[group::Font], PropValue(FontValue{}));
    }
  }
}

TEST(PropertyData, LongItemListsUseTheWideCount) {
  const KindInfo& k = kind(Kind::ComboBox);
  for (size_t count : {size_t{0xFFFE}, size_t{0xFFFF}, size_t{70000}}) {
    SCOPED_TRACE(count);
    PropertyBag bag = defaultProperties(k);
    ItemList items(count);
    // Only every thousandth item has text; the rest are empty, at four bytes each.
    for (size_t i = 0; i < count; i += 1000) items[i] = std::to_string(i);
    bag[combo::Items] = items;
    const std::string bytes = encodeProperties(k, bag);
    PropertyBag again;
    ASSERT_TRUE(decodeProperties(k, bytes, again));
    EXPECT_EQ(again[combo::Items], bag[combo::Items]);
    // The list follows the nine values, the absent font, the item data and the content.
    const size_t at = 4 + 9 * 4 + 4 + 4 + 4;
    // E.g. at byte 56, 0xFFFE is written FE FF, while 0xFFFF and 70000 start with FF FF and then
    // the 32-bit count, whose low byte for 70000 is 0x70.
    const bool wide = count >= 0xFFFF;
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), wide ? 0xFF : 0xFE);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), 0xFF);
    if (wide) {
      EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), count & 0xFF);
    }
  }
}

TEST(PropertyData, PasswordCharacterTakesOneOrTwoBytes) {
  const KindInfo& k = kind(Kind::EditBox);
  struct Case {
    std::string written;
    uint16_t word;
  };
  const Case cases[] = {{"*", 0x002A}, {"＊", 0xA3AA}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    PropertyBag bag = defaultProperties(k);
    bag[edit::PasswordChar] = c.written;
    const std::string bytes = encodeProperties(k, bag);
    const size_t at = 4 + 9 * 4;  // after the version and nine 32-bit values
    // Written low byte first: "*" gives 2A 00, and the empty text gives 00 00, which decodes back
    // to empty.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), c.word & 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), c.word >> 8);
    PropertyBag again;
    ASSERT_TRUE(decodeProperties(k, bytes, again));
    EXPECT_EQ(again[edit::PasswordChar], PropValue(c.written));
  }
}

}  // namespace
}  // namespace rt
