#pragma once
// The segment table of an MMS download, in whole packets: the file is the
// ASF header followed by `packetCount` packets of `packetLength` bytes, and
// every segment boundary falls on a packet boundary.
#include <cstdint>
#include <cstddef>
#include <vector>

#include "downlib/segments.h"

namespace dl {

struct MmsLayout {
  int64_t headerLength = 0;
  int64_t packetLength = 0;
  int64_t packetCount = 0;
  int64_t total() const { return headerLength + packetCount * packetLength; }
};

// One segment below 10 packet lengths, else the asked count (at least 1).
int mmsSegmentCount(const MmsLayout& layout, int requested);

// `count` segments (no more than there are packets): the first holds the
// header and its share of packets; every one gets packetCount / count
// packets, the last one the rest as well.
std::vector<Segment> planMmsSegments(const MmsLayout& layout, int count);

// The segment a new connection takes: the first idle one, else the last
// floor(h / 2) of the h packets left (rounded up) in the segment with the
// most bytes left. Nothing when that would be no packet, or when fewer than
// 5 packets are left and packets are shorter than 4096 bytes. -1 for none.
int chooseMmsSegment(std::vector<Segment>& table, int owner, const MmsLayout& layout);

}  // namespace dl
