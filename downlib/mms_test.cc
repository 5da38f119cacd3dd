// MMS commands, the packet reader in any split, the ASF header parser with
// the stream choice, and segments in whole packets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "downlib/asf_header.h"
#include "downlib/mms_command.h"
#include "downlib/mms_packet.h"
#include "downlib/mms_segments.h"

namespace dl {
namespace {

// Tests the MMS pieces one at a time. Commands are compared byte for byte with bytes assembled
// from le32 and le64. The packet reader is fed cut at many points. ASF headers are assembled by
// asfHeader, then parsed, damaged, and used for stream choice and selection. Segment plans and
// splits are checked in whole packets.
std::string le32(uint32_t v) {
  std::string s;
  putLe32(s, v);
  return s;
}

// Low word first, so the 8-byte value is little-endian like the 32-bit pieces.
std::string le64(uint64_t v) { return le32(static_cast<uint32_t>(v)) + le32(static_cast<uint32_t>(v >> 32)); }

TEST(MmsCommand, HeaderLayoutByteForByte) {
  const std::string body = "0123456789";
  const std::string c = buildMmsCommand(0x05, 1, 0xFFFFFFFF, body, 7);
  ASSERT_EQ(c.size(), 58u);
  // The length field is 42, the bytes after offset 16. The word 0x30005 holds command 5 in its low
  // half at offset 36, where the packet reader reads it, and arg1 and arg2 follow at 40 and 44.
  const std::string expected = le32(1) + le32(0xB00BFACE) + le32(42) + "MMS " + le32(6) + le32(7) + le64(0) +
                               le32(4) + le32(0x30005) + le32(1) + le32(0xFFFFFFFF) + body;
  EXPECT_EQ(c, expected);
}

TEST(MmsCommand, BodiesOfTheOpeningSequence) {
  const std::string connect = mmsConnectBody("0123ABCD-0000-1111-2222-333344445555", "h");
  // The connect body is this text in UTF-16LE, with the client id in braces, followed by eight
  // zero bytes.
  const std::string text = "NSPlayer/9.0.0.2980; {0123ABCD-0000-1111-2222-333344445555}; Host: h";
  ASSERT_EQ(connect.size(), 2 * text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    EXPECT_EQ(connect[2 * i], text[i]);
    EXPECT_EQ(connect[2 * i + 1], '\0');
  }
  EXPECT_EQ(connect.substr(2 * text.size()), std::string(8, '\0'));

  const std::string transport = mmsTransportBody();
  ASSERT_EQ(transport.size(), 64u);
  EXPECT_EQ(transport.substr(0, 8), std::string(8, '\0'));
  // After eight zero bytes, the transport body begins with two backslashes, 1 and 2 in UTF-16LE;
  // the rest is not checked.
  EXPECT_EQ(transport.substr(8, 8), std::string("\\\0\\\0" "1\0" "2\0", 8));

  const std::string open = mmsOpenFileBody("/x.asf");
  EXPECT_EQ(open, std::string(8, '\0') + std::string("/\0x\0.\0a\0s\0f\0", 12) + std::string(4, '\0'));

  EXPECT_EQ(mmsHeaderRequestBody(), le32(0) + le32(0x00800000) + le32(0xFFFFFFFF) + le32(0) + le32(0) + le32(0) +
                                        le32(0) + le32(0x40AC2000) + le32(2) + le32(0));
  // The packet number sits at offset 12, after a 0xFFFFFFFF word; -1 is written there as
  // 0xFFFFFFFF.
  EXPECT_EQ(mmsStartPacketsBody(12), std::string(8, '\0') + le32(0xFFFFFFFF) + le32(12) + "\xFF\xFF\xFF" +
                                         std::string(1, '\0') + le32(4));
  EXPECT_EQ(mmsStartPacketsBody(-1).substr(12, 4), le32(0xFFFFFFFF));

  // Only the shape of the id is checked, not which characters a seed gives.
  const std::string id = mmsClientId(42);
  ASSERT_EQ(id.size(), 36u);
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-');
    } else {
      EXPECT_NE(std::string("0123456789ABCDEF").find(id[i]), std::string::npos) << id;
    }
  }
}

TEST(MmsAddress, SplitsEveryPart) {
  struct Case {
    const char* url;
    bool ok;
    const char *scheme, *user, *password, *host;
    int port;
    const char* path;
  };
  // Schemes keep their case and a missing port is -1. A path after ';' keeps the ';' behind an
  // added '/'. A port above 65535, an empty host, an unclosed bracket or a missing scheme fail.
  const Case cases[] = {
      {"mms://host/a/b.asf", true, "mms", "", "", "host", -1, "/a/b.asf"},
      {"MMST://u:p@host:8080/x.asf", true, "MMST", "u", "p", "host", 8080, "/x.asf"},
      {"mms://[::1]:99/x", true, "mms", "", "", "::1", 99, "/x"},
      {"mms://host;x", true, "mms", "", "", "host", -1, "/;x"},
      {"mms://host", true, "mms", "", "", "host", -1, "/"},
      {"mms://host:70000/x", false, "", "", "", "", 0, ""},
      {"mms://:1/x", false, "", "", "", "", 0, ""},
      {"mms://[::1/x", false, "", "", "", "", 0, ""},
      {"host/x", false, "", "", "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<MmsAddress> a = splitMmsAddress(c.url);
    ASSERT_EQ(a.has_value(), c.ok);
    if (!a) continue;
    EXPECT_EQ(a->scheme, c.scheme);
    EXPECT_EQ(a->user, c.user);
    EXPECT_EQ(a->password, c.password);
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->path, c.path);
  }
}

// Feeds the pieces that end at each cut, in order, then the rest in one piece, adding up what the
// reader took; cuts past the end are ignored. feed stops at the message's end, so the sum shows
// where the reader stopped.
MmsPacketReader feedSplit(std::string_view bytes, const std::vector<size_t>& cuts, size_t& taken) {
  MmsPacketReader reader;
  size_t from = 0;
  taken = 0;
  for (size_t cut : cuts) {
    if (cut > bytes.size()) break;
    taken += reader.feed(bytes.substr(from, cut - from));
    from = cut;
  }
  taken += reader.feed(bytes.substr(from));
  return reader;
}

TEST(MmsPacketReader, ReadsCommandsAndPacketsInEverySplit) {
  // 112 bytes: the reader waits for 8, then for 12 to see the length 96, then for 16 + 96.
  const std::string command = buildMmsCommand(0x06, 0, 1, std::string(64, 'b'), 3);
  // Sequence 17, kind 4, flags 0, then the 16-bit length 108, which counts the 8-byte header and
  // the 100-byte payload.
  std::string packet = le32(17) + std::string("\x04\x00", 2);
  putLe16(packet, 8 + 100);
  packet += std::string(100, 'p');
  const std::string next = "NEXT";
  // Cuts fall inside the first 8 bytes, across the command's length field at 8 to 12, around the
  // end of the 48-byte command header, and just before the packet's end at 108.
  const std::vector<std::vector<size_t>> splits = {{}, {1}, {7, 8}, {8, 9, 10, 11, 12}, {13, 47, 48}, {49}, {107}};
  for (const auto& cuts : splits) {
    SCOPED_TRACE(cuts.empty() ? 0 : cuts[0]);
    size_t taken = 0;
    MmsPacketReader c = feedSplit(command + next, cuts, taken);
    ASSERT_EQ(c.state(), MmsPacketReader::State::done);
    EXPECT_EQ(taken, command.size());
    EXPECT_TRUE(c.message().isCommand);
    EXPECT_EQ(c.message().command, 0x06);
    EXPECT_EQ(c.message().arg2, 1u);
    EXPECT_EQ(c.message().body, std::string(64, 'b'));

    MmsPacketReader p = feedSplit(packet + next, cuts, taken);
    ASSERT_EQ(p.state(), MmsPacketReader::State::done);
    EXPECT_EQ(taken, packet.size());
    EXPECT_FALSE(p.message().isCommand);
    EXPECT_EQ(p.message().sequence, 17u);
    EXPECT_EQ(p.message().kind, 4);
    EXPECT_EQ(p.message().body, std::string(100, 'p'));
  }
}

TEST(MmsPacketReader, RefusesImpossibleLengthsAndIgnoresForeignCommands) {
  // Length 31 is below the 32 bytes the rest of the header needs after offset 16.
  std::string shortCommand = le32(1) + le32(0xB00BFACE) + le32(31);
  // Length 0xFFFFFFF0 leaves a body far above kMaxMmsCommandBody.
  std::string hugeCommand = le32(1) + le32(0xB00BFACE) + le32(0xFFFFFFF0);
  // A packet that claims 7 bytes, fewer than its own 8-byte header.
  std::string shortPacket = le32(1) + std::string("\x04\x00\x07\x00", 4);
  for (const std::string* bad : {&shortCommand, &hugeCommand, &shortPacket}) {
    MmsPacketReader reader;
    reader.feed(*bad);
    EXPECT_EQ(reader.state(), MmsPacketReader::State::bad);
  }
  std::string foreign = buildMmsCommand(0x1B, 0, 0, {}, 0);
  // Without "MMS " at offset 12 the command is still read to its end, but its number is -1.
  foreign.replace(12, 4, "XYZ ");
  MmsPacketReader reader;
  reader.feed(foreign);
  ASSERT_EQ(reader.state(), MmsPacketReader::State::done);
  EXPECT_EQ(reader.message().command, -1);
}

// An ASF header as an MMS server sends it: the Header object, the file
// properties, the given streams, their bitrate records, the Data object's head.
struct TestStream {
  // Written as the low byte of a stream properties word and as the stream number of its bitrate
  // record.
  int number;
  AsfObject kind;
  uint32_t bitrate;
};

// The 64-bit size counts the 24-byte object head (GUID and size) plus the content.
std::string object(AsfObject id, const std::string& content) {
  return asfGuid(id) + le64(24 + content.size()) + content;
}

std::string asfHeader(const std::vector<TestStream>& streams, uint32_t packetLength) {
  std::string fileProperties(16, 'F');               // file id, at 24
  fileProperties += le64(123456);                   // file size, at 40
  fileProperties += std::string(40, '\0');          // dates, counts, durations, flags
  fileProperties += le32(packetLength) + le32(packetLength) + le32(1000000);  // at 92
  std::string objects = object(AsfObject::fileProperties, fileProperties);
  for (const TestStream& s : streams) {
    // Type GUID and error-correction GUID, then 16 zero bytes, then a 16-bit word whose low byte
    // is the stream number.
    std::string p = asfGuid(s.kind) + asfGuid(AsfObject::noErrorCorrection) + le64(0) + le32(0) + le32(0);
    p += static_cast<char>(s.number);
    p += '\0';
    p += le32(0);
    objects += object(AsfObject::streamProperties, p);
  }
  std::string records;
  // A 16-bit record count, then 6 bytes per stream: a 16-bit number and a 32-bit bitrate.
  putLe16(records, static_cast<uint32_t>(streams.size()));
  for (const TestStream& s : streams) {
    putLe16(records, static_cast<uint32_t>(s.number));
    records += le32(s.bitrate);
  }
  objects += object(AsfObject::streamBitrateProperties, records);
  objects += object(AsfObject::padding, std::string(7, '\0'));
  // The Header object's own head is 30 bytes: GUID, 64-bit size, 32-bit count and two bytes.
  std::string header = asfGuid(AsfObject::header) + le64(30 + objects.size()) + le32(5) + "\x01\x02" + objects;
  // The Data object's head: its size covers packets that are not here.
  header += asfGuid(AsfObject::data) + le64(50 + 1000 * packetLength) + std::string(16, 'F') + le64(1000) + "\x01\x01";
  return header;
}

// Two video and two audio streams of different bitrates plus a command stream with none, so the
// stream choice has something to weigh.
const std::vector<TestStream> kStreams = {
    {1, AsfObject::videoMedia, 300000}, {2, AsfObject::videoMedia, 100000}, {3, AsfObject::audioMedia, 32000},
    {4, AsfObject::audioMedia, 64000},  {5, AsfObject::commandMedia, 0},
};

TEST(AsfHeader, ParsesPacketLengthStreamsAndBitrates) {
  const std::string header = asfHeader(kStreams, 3200);
  const std::optional<AsfInfo> info = parseAsfHeader(header);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->packetLength, 3200u);
  EXPECT_EQ(info->fileSize, 123456u);
  EXPECT_TRUE(info->hasAudio);
  EXPECT_TRUE(info->hasVideo);
  ASSERT_EQ(info->streams.size(), kStreams.size());
  const AsfStreamKind kinds[] = {AsfStreamKind::video, AsfStreamKind::video, AsfStreamKind::audio,
                                 AsfStreamKind::audio, AsfStreamKind::command};
  for (size_t i = 0; i < kStreams.size(); ++i) {
    EXPECT_EQ(info->streams[i].number, kStreams[i].number);
    EXPECT_EQ(info->streams[i].kind, kinds[i]);
    EXPECT_EQ(info->streams[i].bitrate, kStreams[i].bitrate);
    // recordOffset points at the stream number that opens the stream's 6-byte bitrate record.
    ASSERT_NE(info->streams[i].recordOffset, std::string::npos);
    EXPECT_EQ(readLe16(header, info->streams[i].recordOffset), static_cast<uint32_t>(kStreams[i].number));
  }
  EXPECT_EQ(asfObjectName(asfObjectOf(header.substr(0, 16))), "header");
  EXPECT_EQ(asfObjectName(asfObjectOf(std::string(16, 'z'))), "error");
  EXPECT_EQ(asfObjectName(AsfObject::streamProperties), "stream header");
}

TEST(AsfHeader, RefusesHostileHeaders) {
  const std::string good = asfHeader(kStreams, 3200);
  const size_t fileProperties = 30;
  const size_t bitrates = good.find(asfGuid(AsfObject::streamBitrateProperties));
  ASSERT_NE(bitrates, std::string::npos);
  struct Case {
    const char* name;
    size_t at;
    std::string bytes;
  };
  // The file properties' size is set past the header's end, to a value whose sum with its offset
  // overflows, to 0x100000068, whose low word alone would pass, and to 90, which ends the object
  // before the packet length fields. Other cases claim 255 bitrate records or spoil the header
  // GUID.
  const Case cases[] = {
      {"object size past the end", fileProperties + 16, le64(good.size())},
      {"object size that overflows", fileProperties + 16, le64(0xFFFFFFFFFFFFFF00ull)},
      {"object size in the high word only", fileProperties + 16, le64(0x100000068ull)},
      {"file properties too short for the packet length", fileProperties + 16, le64(90)},
      {"more bitrate records than the object holds", bitrates + 24, std::string("\xFF\x00", 2)},
      {"not a header object", 0, std::string(16, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hostile = good;
    hostile.replace(c.at, c.bytes.size(), c.bytes);
    EXPECT_FALSE(parseAsfHeader(hostile));
  }
  // 29 bytes cannot hold the Header object's 30-byte head.
  EXPECT_FALSE(parseAsfHeader(good.substr(0, 29)));
  // Cut inside an object: the object reaches past the end.
  EXPECT_FALSE(parseAsfHeader(good.substr(0, bitrates + 30)));
}

TEST(AsfHeader, ChoosesTheStreamsTheBandwidthAllows) {
  const AsfInfo info = *parseAsfHeader(asfHeader(kStreams, 3200));
  struct Case {
    int64_t bandwidth;
    int audio, video;
  };
  // Stream 4 (64000) is the audio stream in every case, even at bandwidth 0.
  const Case cases[] = {
      {524300, 4, 1},  // 300000 fits beside the 64000 audio stream
      {300000, 4, 2},  // 236000 left: only the 100000 stream fits
      {100000, 4, 2},  // nothing fits: the lowest video stream
      {0, 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bandwidth);
    const AsfStreamChoice choice = chooseAsfStreams(info, c.bandwidth);
    EXPECT_EQ(choice.audio, c.audio);
    EXPECT_EQ(choice.video, c.video);
  }
  // Ties go to the first stream.
  const AsfInfo tie = *parseAsfHeader(asfHeader(
      {{7, AsfObject::audioMedia, 0}, {8, AsfObject::audioMedia, 0}, {9, AsfObject::videoMedia, 0}}, 1000));
  // Both audio streams have bitrate 0, so neither beats the other and stream 7 stays.
  const AsfStreamChoice choice = chooseAsfStreams(tie, 524300);
  EXPECT_EQ(choice.audio, 7);
  EXPECT_EQ(choice.video, 9);
}

TEST(AsfHeader, SelectionSwitchesOffTheOthersAndClearsTheirBitrates) {
  std::string header = asfHeader(kStreams, 3200);
  const AsfInfo info = *parseAsfHeader(header);
  const AsfStreamChoice choice{4, 2};
  const AsfStreamSelection s = asfStreamSelection(info, choice);
  EXPECT_EQ(s.count, 5u);
  EXPECT_EQ(s.secondArgument, 1u * 65536 + 0xFFFF);
  std::string body(2, '\0');
  // One 6-byte record for each other stream, in header order: 0xFFFF, the stream number, then 0
  // for on or 2 for off.
  for (auto [number, on] : std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {4, true}, {5, false}}) {
    putLe16(body, 0xFFFF);
    putLe16(body, static_cast<uint32_t>(number));
    putLe16(body, on ? 0 : 2);
  }
  // The body has room for all 5 records after its 2-byte head, 32 bytes, so the last 6 stay zero.
  body.resize(5 * 6 + 2, '\0');
  EXPECT_EQ(s.body, body);

  const std::string before = header;
  // Zeroes the whole 6-byte records of streams 3 and 5 in place, leaving the header's length and
  // offsets unchanged.
  clearUnchosenBitrates(header, info, choice);
  for (const AsfStream& stream : info.streams) {
    const std::string record = header.substr(stream.recordOffset, 6);
    // The first stream is always on.
    const bool on = stream.number == 1 || stream.number == 2 || stream.number == 4;
    EXPECT_EQ(record == std::string(6, '\0'), !on) << stream.number;
  }
  EXPECT_EQ(header.size(), before.size());
}

TEST(MmsSegments, PlanAndSplitInWholePackets) {
  // Total 1218 + 51 * 3200 = 164418, over 10 packet lengths, so 5 segments are allowed.
  const MmsLayout layout{1218, 3200, 51};
  EXPECT_EQ(mmsSegmentCount(layout, 5), 5);
  EXPECT_EQ(mmsSegmentCount(layout, 0), 1);
  // 1218 + 9 * 3200 = 30018, below 32000.
  EXPECT_EQ(mmsSegmentCount(MmsLayout{1218, 3200, 9}, 5), 1);  // below 10 packet lengths

  const std::vector<Segment> plan = planMmsSegments(layout, 5);
  ASSERT_EQ(plan.size(), 5u);
  EXPECT_EQ(plan[0].start, 0);
  EXPECT_EQ(plan[0].length, 1218 + 10 * 3200);
  for (size_t i = 1; i < plan.size(); ++i) {
    EXPECT_EQ(plan[i].start, plan[i - 1].end());
    EXPECT_EQ((plan[i].start - 1218) % 3200, 0);
  }
  // The last takes the remainder: 10 + 51 % 5 = 11 packets.
  EXPECT_EQ(plan[4].length, 11 * 3200);
  EXPECT_EQ(plan.back().end(), layout.total());
  EXPECT_EQ(planMmsSegments(MmsLayout{100, 10, 3}, 5).size(), 3u);  // no more segments than packets

  struct Case {
    int64_t packetLength;
    int64_t packetsLeft;
    int64_t taken;  // packets of the new segment, 0 none
  };
  // 10 packets left give 5, and 5 give 2. 4 packets of 3200 bytes are refused as fewer than 5
  // short packets, while at 4096 bytes they give 2. 1 packet halves to 0, so nothing is taken.
  const Case cases[] = {
      {3200, 10, 5}, {3200, 5, 2}, {3200, 4, 0}, {4096, 4, 2}, {4096, 2, 1}, {4096, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.packetLength) + " x " + std::to_string(c.packetsLeft));
    const MmsLayout l{1000, c.packetLength, 100};
    std::vector<Segment> table(1);
    table[0].start = 0;
    table[0].length = l.total();
    table[0].active = true;
    // A connection stands a little inside a packet: the partly read packet
    // counts as left.
    table[0].done = l.total() - c.packetsLeft * c.packetLength + 10;
    // Index 1 can only be the piece the split appended.
    const int index = chooseMmsSegment(table, 7, l);
    if (c.taken == 0) {
      EXPECT_EQ(index, -1);
      continue;
    }
    ASSERT_EQ(index, 1);
    EXPECT_EQ(table[1].length, c.taken * c.packetLength);
    EXPECT_EQ(table[1].end(), l.total());
    // The new segment starts on a packet boundary after the 1000-byte header.
    EXPECT_EQ((table[1].start - 1000) % c.packetLength, 0);
    EXPECT_EQ(table[0].end(), table[1].start);
    EXPECT_EQ(table[1].owner, 7);
  }
}

}  // namespace
}  // namespace dl
