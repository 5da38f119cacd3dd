/*
 * Splits an MMS download into byte ranges whose boundaries after the header fall on packet
 * boundaries. planMmsSegments builds the starting table. chooseMmsSegment runs for each new
 * connection and hands it an idle segment, or cuts the tail packets off the segment with the most
 * bytes left.
 */
#include "downlib/mms_segments.h"

namespace dl {

int mmsSegmentCount(const MmsLayout& layout, int requested) {
  if (layout.total() < 10 * layout.packetLength) return 1;
  return requested < 1 ? 1 : requested;
}

std::vector<Segment> planMmsSegments(const MmsLayout& layout, int count) {
  if (count < 1) count = 1;
  // A 3-packet file asked for 5 segments gets 3; with no packets one segment remains.
  if (count > layout.packetCount) count = layout.packetCount > 0 ? static_cast<int>(layout.packetCount) : 1;
  const int64_t each = layout.packetCount / count;
  std::vector<Segment> table(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    table[i].start = i == 0 ? 0 : layout.headerLength + each * i * layout.packetLength;
    table[i].length = layout.headerLength + each * (i + 1) * layout.packetLength - table[i].start;
  }
  // 51 packets in 5 segments: each gets 10, and the last 11.
  table.back().length += (layout.packetCount % count) * layout.packetLength;
  return table;
}

int chooseMmsSegment(std::vector<Segment>& table, int owner, const MmsLayout& layout) {
  int index = firstIdleSegment(table);
  if (index < 0) {
    int widest = -1;
    for (size_t i = 0; i < table.size(); ++i) {
      if (widest < 0 || table[i].remaining() > table[widest].remaining()) widest = static_cast<int>(i);
    }
    if (widest < 0 || layout.packetLength <= 0 || table[widest].remaining() <= 0) return -1;
    Segment& old = table[widest];
    // Rounds up, so a partly read packet counts as left: 10 packets minus 10 bytes still gives 10,
    // and 5 are taken.
    const int64_t left = (old.remaining() + layout.packetLength - 1) / layout.packetLength;
    const int64_t take = left / 2;
    if (take < 1 || (left < 5 && layout.packetLength < 4096)) return -1;
    Segment fresh;
    fresh.length = take * layout.packetLength;
    fresh.start = old.end() - fresh.length;
    old.length -= fresh.length;
    old.split = true;
    table.push_back(fresh);
    index = static_cast<int>(table.size()) - 1;
  }
  table[index].active = true;
  table[index].confirmed = false;
  table[index].owner = owner;
  return index;
}

}  // namespace dl
