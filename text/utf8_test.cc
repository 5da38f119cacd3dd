// The UTF-8 reader's refusals and UTF-16's conversion, byte for byte.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace text {
namespace {

using namespace std::string_view_literals;

// Each case is read from byte 0 and checks both the length and the cut flag; only a sequence that
// the end of the bytes breaks off should set the flag.
TEST(Utf8, SequenceLengthsAndRefusals) {
  struct Case {
    const char* name;
    std::string_view bytes;
    size_t length;
    bool cut;
  };
  // The "continuation missing" case has all three bytes but a bad second byte, so it gives 0
  // without cut, unlike "cut off by the end".
  const Case cases[] = {
      {"ASCII", "a", 1, false},
      {"two bytes", "\xC3\xA9", 2, false},
      {"three bytes", "\xE4\xB8\xAD", 3, false},
      {"four bytes", "\xF0\x9F\x98\x80", 4, false},
      {"last code point", "\xF4\x8F\xBF\xBF", 4, false},
      {"stray continuation byte", "\x80", 0, false},
      {"overlong two bytes", "\xC0\xAF", 0, false},
      {"overlong three bytes", "\xE0\x80\xAF", 0, false},
      {"surrogate", "\xED\xA0\x80", 0, false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, false},
      {"lead byte F5", "\xF5\x80\x80\x80", 0, false},
      {"continuation missing", "\xE4" "a\xAD", 0, false},
      {"cut off by the end", "\xE4\xB8", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag is reset for every case because utf8SequenceLength only ever sets it to true.
    bool cut = false;
    EXPECT_EQ(utf8SequenceLength(c.bytes, 0, &cut), c.length);
    EXPECT_EQ(cut, c.cut);
  }
}

TEST(Utf8, WritesEachLengthsBoundaries) {
  const struct {
    char32_t code;
    std::string_view bytes;
  } cases[] = {{0x7F, "\x7F"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
               {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    std::string out;
    appendUtf8(out, c.code);
    EXPECT_EQ(out, c.bytes) << std::hex << static_cast<uint32_t>(c.code);
    // Reading back each written sequence checks that the encoder and the decoder agree on its
    // length at each length boundary.
    EXPECT_EQ(utf8SequenceLength(out, 0), out.size());
  }
}

TEST(Utf16, ToUtf8InBothOrdersWithBrokenUnitsReplaced) {
  struct Case {
    const char* name;
    std::string_view littleEndian;
    std::string_view utf8;
  };
  const Case cases[] = {
      {"中a", "\x2D\x4E" "a\0"sv, "\xE4\xB8\xAD" "a"},
      {"a pair", "\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"},
      {"a high surrogate alone", "\x3D\xD8" "a\0"sv, "\xEF\xBF\xBD" "a"},
      {"a low surrogate alone", "\x00\xDE"sv, "\xEF\xBF\xBD"},
      {"an odd last byte", "a\0b"sv, "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases are written little-endian; swapping each byte pair gives the big-endian input, and an
    // odd last byte stays where it is.
    std::string bigEndian(c.littleEndian);
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
    EXPECT_EQ(utf16ToUtf8(c.littleEndian, false), c.utf8);
    EXPECT_EQ(utf16ToUtf8(bigEndian, true), c.utf8);
  }
}

}  // namespace
}  // namespace text
