/*
 * Tests the template block reader and writer in two ways. One builds a block from UnitRecord and
 * WindowTemplate values and checks that writing, reading and writing again gives the same struct
 * and the same bytes. The other assembles a block word by word from the documented layout, so the
 * reader is checked against the format and not only against the writer. Knobs let one field at a
 * time contradict the others, and every such block must be rejected, as must every prefix of a
 * valid block.
 */
#include "vocabulary/template_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace rt {
namespace {

// A block with two windows that uses every field of a unit record.
TemplateBlock sampleBlock() {
  // The window's own unit; readUnitBlock rejects a window whose unit count is zero.
  UnitRecord self;
  self.id = 0x06010000;
  self.type = 0x00010001;
  self.left = 10;
  self.top = -3;
  self.width = 814;
  self.height = 602;
  self.cursor = std::string(4, '\0');
  self.flags = unit_flag::Visible;
  self.events = {{0, 0}};
  // propertyData is whatever follows the reservedF words, so these bytes come back untouched; the
  // explicit length 8 keeps the embedded NULs.
  self.propertyData = std::string("\x06\0\0\0\x02\0\0\0", 8);

  UnitRecord group;
  group.id = 0x16010016;
  group.type = 0x00010009;
  // The name is a NUL-terminated field, so these high bytes round-trip because none of them is
  // zero.
  group.name = "FF\xb4\xfa\xc2\xeb";  // GBK text
  group.left = 2;
  group.top = -3;
  group.width = 798;
  group.height = 570;
  group.children = {0x16010031, 0x16010032};
  group.cursor = std::string(4, '\0');
  group.tag = "page";
  group.flags = unit_flag::Visible;

  UnitRecord button;
  button.id = 0x16010031;
  button.type = 0x0001000B;
  button.link = 0x16010032;
  button.name = "gen";
  button.comment = "note";
  button.left = 430;
  button.top = 525;
  button.width = 60;
  button.height = 30;
  button.parent = 0x16010016;
  // The cursor is a counted field, so its zero bytes survive where a NUL-terminated field would
  // stop at the first one.
  button.cursor = std::string("\x00\x7f\x00\x00", 4);
  button.flags = unit_flag::Visible | unit_flag::TabStop | unit_flag::Disabled;
  // Negative values check the i32 sign: -7 is written as 0xFFFFFFF9 and read back as -7.
  button.events = {{0, 7}, {-7, -1}};
  // 17 bytes = 4 + 7 for "payload" + 1 NUL + 5 for "bytes".
  button.propertyData = std::string("\x01\0\0\0payload\0bytes", 17);
  // Distinct non-zero reserved words make a skipped or swapped word show up in the equality check.
  button.reservedA = {1, 2, 3, 4};
  button.reservedB = 5;
  button.reservedC = 6;
  button.reservedD = 7;
  button.reservedE = 8;
  button.reservedF = {9, 10, 11, 12, 13};

  WindowTemplate main;
  main.id = 0x52010001;
  main.idArrayWord = 0x11;
  main.leadWord = 0x22;
  main.classId = 0x19010008;
  main.name = "main";
  main.comment = "first";
  main.units = {self, group, button};

  WindowTemplate other;
  other.id = 0x52010a35;
  other.classId = 0x19010a36;
  // A second window with an empty name and comment and only its own unit.
  other.units = {self};

  return TemplateBlock{{main, other}};
}

TEST(TemplateBlock, WriteThenReadGivesTheSameBlockAndBytes) {
  const TemplateBlock block = sampleBlock();
  const std::vector<uint8_t> bytes = writeTemplateBlock(block);
  const auto read = readTemplateBlock(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, block);
  EXPECT_EQ(writeTemplateBlock(*read), bytes);
}

// An array byte count of 0 gives no windows; the reader is then at the end, so the block is
// accepted.
TEST(TemplateBlock, EmptyBlockHasNoWindows) {
  const std::vector<uint8_t> bytes = {0, 0, 0, 0};
  const auto read = readTemplateBlock(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->windows.empty());
  EXPECT_EQ(writeTemplateBlock(*read), bytes);
}

// Every prefix is rejected, because some length or count then reaches past the data, or the reader
// is not at the end.
TEST(TemplateBlock, EveryTruncationIsRejected) {
  const std::vector<uint8_t> bytes = writeTemplateBlock(sampleBlock());
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(readTemplateBlock(std::span(bytes.data(), n)).has_value());
  }
}

// A one-window block assembled word by word from the format, with knobs that
// make one field lie about the others.
struct Knobs {
  // An unset knob takes the consistent value that assemble or record computes.
  std::optional<uint32_t> arrayBytes, unitCount, blockLength, secondOffset, secondSize;
  std::optional<uint32_t> childCount, eventCount;
  // False drops the tag's NUL and every field after it in the second record.
  bool terminateTag = true;
  std::string trailing;
};

class Assembler {
 public:
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void raw(std::string_view s) { out_.append(s); }
  std::string out_;
};

std::string record(const Knobs& k, bool second) {
  Assembler a;
  a.u32(second ? 0x0001000B : 0x00010001);  // type
  a.u32(0);                                 // link
  for (int i = 0; i < 4; ++i) a.u32(0);
  a.raw(second ? std::string_view("ok\0", 3) : std::string_view("\0", 1));  // name
  a.raw(std::string_view("\0", 1));                                         // comment
  a.u32(0);
  for (uint32_t v : {1u, 2u, 3u, 4u}) a.u32(v);  // rectangle
  a.u32(0);
  a.u32(0);  // parent
  // A raised child count still writes only one child word, so readRecord's check against the bytes
  // left must fail.
  a.u32(second ? k.childCount.value_or(1) : 0);
  if (second) a.u32(0x16010040);
  // A counted cursor: byte length 4, then the four zero bytes of the next word.
  a.u32(4);
  a.u32(0);  // cursor
  a.raw(second && !k.terminateTag ? std::string_view("tag") : std::string_view("tag\0", 4));
  if (!second || k.terminateTag) {
    a.u32(0);
    // Flags 5 reads back as visible and tab stop but not disabled, as the field-by-field test
    // checks.
    a.u32(5);  // flags
    a.u32(0);
    a.u32(second ? k.eventCount.value_or(1) : 0);
    if (second) {
      // One event binding: index 0, handler 3.
      a.u32(0);
      a.u32(3);
    }
    for (int i = 0; i < 5; ++i) a.u32(0);
    // Everything after the five reservedF words becomes propertyData.
    a.raw("DATA");
  }
  return a.out_;
}

std::vector<uint8_t> assemble(const Knobs& k) {
  const std::string first = record(k, false), second = record(k, true);
  Assembler units;
  units.u32(0x06010000);
  units.u32(0x16010041);
  units.u32(0);
  // Offsets count from the end of the offset array and point at a size word: the first is 0, the
  // second is 4 plus the first record's length.
  units.u32(k.secondOffset.value_or(static_cast<uint32_t>(4 + first.size())));
  units.u32(static_cast<uint32_t>(first.size()));
  units.raw(first);
  units.u32(k.secondSize.value_or(static_cast<uint32_t>(second.size())));
  units.raw(second);

  Assembler a;
  // 8 array bytes announce one window.
  a.u32(k.arrayBytes.value_or(8));
  a.u32(0x52010001);
  a.u32(0);
  a.u32(0);           // ignored word
  a.u32(0x19010008);  // class id
  // Zero-length counted name and comment.
  a.u32(0);           // name
  a.u32(0);           // comment
  a.u32(k.unitCount.value_or(2));
  a.u32(k.blockLength.value_or(static_cast<uint32_t>(units.out_.size())));
  a.raw(units.out_);
  // Any trailing byte must make the reader fail its end-of-data check.
  a.raw(k.trailing);
  return std::vector<uint8_t>(a.out_.begin(), a.out_.end());
}

TEST(TemplateBlock, AssembledBlockReadsFieldByField) {
  const std::vector<uint8_t> bytes = assemble({});
  const auto block = readTemplateBlock(bytes);
  ASSERT_TRUE(block.has_value());
  ASSERT_EQ(block->windows.size(), 1u);
  const WindowTemplate& w = block->windows[0];
  EXPECT_EQ(w.id, 0x52010001u);
  EXPECT_EQ(w.classId, 0x19010008u);
  ASSERT_EQ(w.units.size(), 2u);
  const UnitRecord& u = w.units[1];
  EXPECT_EQ(u.id, 0x16010041u);
  EXPECT_EQ(u.type, 0x0001000Bu);
  EXPECT_EQ(u.name, "ok");
  EXPECT_EQ((std::array{u.left, u.top, u.width, u.height}), (std::array{1, 2, 3, 4}));
  EXPECT_EQ(u.children, std::vector<Id>{0x16010040});
  EXPECT_EQ(u.cursor, std::string(4, '\0'));
  EXPECT_EQ(u.tag, "tag");
  EXPECT_TRUE(u.visible());
  EXPECT_TRUE(u.tabStop());
  EXPECT_FALSE(u.disabled());
  EXPECT_EQ(u.events, (std::vector<EventBinding>{{0, 3}}));
  EXPECT_EQ(u.propertyData, "DATA");
  // Rewriting gives the assembled bytes exactly, so the writer follows the same layout.
  EXPECT_EQ(writeTemplateBlock(*block), bytes);
}

TEST(TemplateBlock, InconsistentBlocksAreRejected) {
  struct Case {
    const char* what;
    std::function<void(Knobs&)> spoil;
  };
  const Case cases[] = {
      {"array count not a multiple of 8", [](Knobs& k) { k.arrayBytes = 12; }},
      {"array count beyond the block", [](Knobs& k) { k.arrayBytes = 0x1000; }},
      {"two windows announced, one present", [](Knobs& k) { k.arrayBytes = 16; }},
      {"no units", [](Knobs& k) { k.unitCount = 0; }},
      {"unit count overruns the unit block", [](Knobs& k) { k.unitCount = 0x10000; }},
      {"one unit more than offsets hold", [](Knobs& k) { k.unitCount = 3; }},
      {"unit block longer than the data", [](Knobs& k) { k.blockLength = 0x7fffffff; }},
      {"unit block shorter than its records", [](Knobs& k) { k.blockLength = 40; }},
      {"offset outside the unit block", [](Knobs& k) { k.secondOffset = 0x100000; }},
      {"offset just past the end", [](Knobs& k) { k.secondOffset = 0xfffffffc; }},
      {"record size beyond the unit block", [](Knobs& k) { k.secondSize = 0x1000; }},
      {"record size cuts the fields", [](Knobs& k) { k.secondSize = 30; }},
      {"child count overruns the record", [](Knobs& k) { k.childCount = 1000; }},
      {"event count overruns the record", [](Knobs& k) { k.eventCount = 50; }},
      {"tag without its NUL", [](Knobs& k) { k.terminateTag = false; }},
      {"bytes after the last window", [](Knobs& k) { k.trailing = "x"; }},
  };
  // Each case starts from fresh knobs, so only one field contradicts the rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Knobs k;
    c.spoil(k);
    EXPECT_FALSE(readTemplateBlock(assemble(k)).has_value());
  }
}

}  // namespace
}  // namespace rt
