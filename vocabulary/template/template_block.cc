#include "vocabulary/template_block.h"

#include <string_view>

#include "vocabulary/template/byte_stream.h"

// Layout of the block (all integers 32-bit little-endian):
//
//   array byte count B (= 8 x number of windows)
//   the window ids, then one ignored word per window
//   per window: ignored word, class id, counted name, counted comment,
//               unit count u, unit block length L, the unit block
//
// A unit block holds the u unit ids, u offsets, then the unit records. Each
// offset is counted from the end of the offset array and points at the
// record's 32-bit size word; the record's bytes follow that word.

namespace rt {

namespace {

bool readRecord(std::string_view bytes, UnitRecord& u) {
  ByteReader in(bytes);
  uint32_t childCount = 0, eventCount = 0;
  bool ok = in.u32(u.type) && in.u32(u.link);
  for (auto& w : u.reservedA) ok = ok && in.u32(w);
  ok = ok && in.cString(u.name) && in.cString(u.comment) && in.u32(u.reservedB) &&
       in.i32(u.left) && in.i32(u.top) && in.i32(u.width) && in.i32(u.height) &&
       in.u32(u.reservedC) && in.u32(u.parent) && in.u32(childCount);
  if (!ok || childCount > in.remaining() / 4) return false;
  u.children.resize(childCount);
  for (auto& c : u.children) ok = ok && in.u32(c);
  ok = ok && in.counted(u.cursor) && in.cString(u.tag) && in.u32(u.reservedD) &&
       in.u32(u.flags) && in.u32(u.reservedE) && in.u32(eventCount);
  if (!ok || eventCount > in.remaining() / 8) return false;
  u.events.resize(eventCount);
  for (auto& e : u.events) ok = ok && in.i32(e.index) && in.i32(e.handler);
  for (auto& w : u.reservedF) ok = ok && in.u32(w);
  if (!ok) return false;
  u.propertyData.assign(in.rest());
  return true;
}

bool readUnitBlock(std::string_view block, uint32_t count, std::vector<UnitRecord>& units) {
  // The first unit is always the window's own one, so an empty window is
  // not a window.
  if (count == 0 || count > block.size() / 8) return false;
  ByteReader in(block);
  units.resize(count);
  for (auto& u : units) in.u32(u.id);
  std::vector<uint32_t> offsets(count);
  for (auto& o : offsets) in.u32(o);
  const std::string_view records = in.rest();
  for (uint32_t i = 0; i < count; ++i) {
    if (offsets[i] > records.size()) return false;
    ByteReader at(records.substr(offsets[i]));
    uint32_t size;
    std::string_view body;
    if (!at.u32(size) || !at.bytes(size, body) || !readRecord(body, units[i])) return false;
  }
  return true;
}

bool readWindow(ByteReader& in, WindowTemplate& w) {
  uint32_t unitCount, blockLength;
  std::string_view block;
  return in.u32(w.leadWord) && in.u32(w.classId) && in.counted(w.name) &&
         in.counted(w.comment) && in.u32(unitCount) && in.u32(blockLength) &&
         in.bytes(blockLength, block) && readUnitBlock(block, unitCount, w.units);
}

void writeRecord(ByteWriter& out, const UnitRecord& u) {
  out.u32(u.type);
  out.u32(u.link);
  for (auto w : u.reservedA) out.u32(w);
  out.cString(u.name);
  out.cString(u.comment);
  out.u32(u.reservedB);
  out.i32(u.left);
  out.i32(u.top);
  out.i32(u.width);
  out.i32(u.height);
  out.u32(u.reservedC);
  out.u32(u.parent);
  out.u32(static_cast<uint32_t>(u.children.size()));
  for (auto c : u.children) out.u32(c);
  out.counted(u.cursor);
  out.cString(u.tag);
  out.u32(u.reservedD);
  out.u32(u.flags);
  out.u32(u.reservedE);
  out.u32(static_cast<uint32_t>(u.events.size()));
  for (const auto& e : u.events) {
    out.i32(e.index);
    out.i32(e.handler);
  }
  for (auto w : u.reservedF) out.u32(w);
  out.bytes(u.propertyData);
}

std::string unitBlock(const std::vector<UnitRecord>& units) {
  ByteWriter records;
  std::vector<uint32_t> offsets;
  for (const auto& u : units) {
    offsets.push_back(static_cast<uint32_t>(records.size()));
    size_t sizeAt = records.size();
    records.u32(0);
    writeRecord(records, u);
    records.patchU32(sizeAt, static_cast<uint32_t>(records.size() - sizeAt - 4));
  }
  ByteWriter out;
  for (const auto& u : units) out.u32(u.id);
  for (auto o : offsets) out.u32(o);
  out.bytes(records.str());
  return std::move(out.str());
}

}  // namespace

std::optional<TemplateBlock> readTemplateBlock(std::span<const uint8_t> bytes) {
  ByteReader in(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  uint32_t arrayBytes;
  if (!in.u32(arrayBytes) || arrayBytes % 8 != 0 || arrayBytes > in.remaining()) {
    return std::nullopt;
  }
  TemplateBlock block;
  block.windows.resize(arrayBytes / 8);
  for (auto& w : block.windows) in.u32(w.id);
  for (auto& w : block.windows) in.u32(w.idArrayWord);
  for (auto& w : block.windows) {
    if (!readWindow(in, w)) return std::nullopt;
  }
  if (!in.atEnd()) return std::nullopt;
  return block;
}

std::vector<uint8_t> writeTemplateBlock(const TemplateBlock& block) {
  ByteWriter out;
  out.u32(static_cast<uint32_t>(block.windows.size() * 8));
  for (const auto& w : block.windows) out.u32(w.id);
  for (const auto& w : block.windows) out.u32(w.idArrayWord);
  for (const auto& w : block.windows) {
    out.u32(w.leadWord);
    out.u32(w.classId);
    out.counted(w.name);
    out.counted(w.comment);
    std::string units = unitBlock(w.units);
    out.u32(static_cast<uint32_t>(w.units.size()));
    out.counted(units);
  }
  const std::string& s = out.str();
  return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace rt
