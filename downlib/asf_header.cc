/*
 * Maps ASF object identifiers, written as text and stored as 16 file bytes, to an enum and a log
 * name. It parses a header sent by the server into packet length, file size and streams with their
 * bitrates. It then picks an audio and a video stream against a bandwidth. parseAsfHeader walks
 * the objects after the Header object's own 30 bytes, collecting stream properties and the
 * positions of bitrate records, and matches records to streams by number only once the walk is
 * done. The choice from chooseAsfStreams feeds both asfStreamSelection and clearUnchosenBitrates,
 * and both treat the first stream in AsfInfo::streams as always on.
 */
#include "downlib/asf_header.h"

#include <cstdio>

#include "downlib/mms_command.h"
#include "text/ascii.h"

namespace dl {

namespace {

struct KnownObject {
  AsfObject object;
  const char* guid;  // as written: the first three groups little-endian in the file
  const char* name;
};

// Lookups scan this table from the top and take the first row that matches, so its order only
// matters if a value or identifier were repeated.
constexpr KnownObject kObjects[] = {
    {AsfObject::header, "75B22630-668E-11CF-A6D9-00AA0062CE6C", "header"},
    {AsfObject::data, "75B22636-668E-11CF-A6D9-00AA0062CE6C", "data"},
    {AsfObject::simpleIndex, "33000890-E5B1-11CF-89F4-00A0C90349CB", "simple index"},
    {AsfObject::fileProperties, "8CABDCA1-A947-11CF-8EE4-00C00C205365", "file properties"},
    {AsfObject::streamProperties, "B7DC0791-A9B7-11CF-8EE6-00C00C205365", "stream header"},
    {AsfObject::streamBitrateProperties, "7BF875CE-468D-11D1-8D82-006097C9A2B2", "stream bitrate properties"},
    {AsfObject::contentDescription, "75B22633-668E-11CF-A6D9-00AA0062CE6C", "content description"},
    {AsfObject::extendedContentEncryption, "298AE614-2622-4C17-B935-DAE07EE9289C", "extended content encryption"},
    {AsfObject::scriptCommand, "1EFB1A30-0B62-11D0-A39B-00A0C90348F6", "script command"},
    {AsfObject::marker, "F487CD01-A951-11CF-8EE6-00C00C205365", "marker"},
    {AsfObject::headerExtension, "5FBF03B5-A92E-11CF-8EE3-00C00C205365", "header extension"},
    {AsfObject::bitrateMutualExclusion, "D6E229DC-35DA-11D1-9034-00A0C90349BE", "bitrate mutual exclusion"},
    {AsfObject::codecList, "86D15240-311D-11D0-A3A4-00A0C90348F6", "codec list"},
    {AsfObject::extendedContentDescription, "D2D0A440-E307-11D2-97F0-00A0C95EA850", "extended content description"},
    {AsfObject::errorCorrection, "75B22635-668E-11CF-A6D9-00AA0062CE6C", "error correction"},
    {AsfObject::padding, "1806D474-CADF-4509-A4BA-9AABCB96AAE8", "padding"},
    {AsfObject::audioMedia, "F8699E40-5B4D-11CF-A8FD-00805F5C442B", "audio media"},
    {AsfObject::videoMedia, "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B", "video media"},
    {AsfObject::commandMedia, "59DACFC0-59E6-11D0-A3AC-00A0C90348F6", "command media"},
    {AsfObject::noErrorCorrection, "20FB5700-5B55-11CF-A8FD-00805F5C442B", "no error correction"},
    {AsfObject::audioSpread, "BFC3CD50-618F-11CF-8BB2-00AA00B4E220", "audio spread"},
    {AsfObject::mutexBitrate, "D6E22A01-35DA-11D1-9034-00A0C90349BE", "mutex bitrate"},
    {AsfObject::mutexUnknown, "D6E22A02-35DA-11D1-9034-00A0C90349BE", "mutex unknown"},
    {AsfObject::reserved1, "ABD3D211-A9BA-11CF-8EE6-00C00C205365", "reserved_1"},
    {AsfObject::reservedScriptCommand, "4B1ACBE3-100B-11D0-A39B-00A0C90348F6", "reserved script command"},
    {AsfObject::reservedMarker, "4CFEDB20-75F6-11CF-9C0F-00A0C90349CB", "reserved marker"},
    {AsfObject::audioConcealNone, "49F1A440-4ECE-11D0-A3AC-00A0C90348F6", "audio conceal none"},
    {AsfObject::codecComment1Header, "86D15241-311D-11D0-A3A4-00A0C90348F6", "codec comment1 header"},
    {AsfObject::asf2Header, "D6E229D1-35DA-11D1-9034-00A0C90349BE", "asf 2.0 header"},
};

// The file's 16 bytes for a written identifier.
std::string guidBytes(const char* text) {
  // Strips the dashes, leaving the 32 hex digits of an identifier written in 8-4-4-4-12 groups as
  // in the table.
  std::string hex;
  for (const char* p = text; *p; ++p) {
    if (*p != '-') hex += *p;
  }
  std::string bytes;
  // Each digit pair becomes one byte, high digit times 16: "A6" gives 10 * 16 + 6 = 166.
  for (size_t i = 0; i < 32; i += 2)
    bytes += static_cast<char>(text::hexValue(hex[i]) * 16 + text::hexValue(hex[i + 1]));
  // The first three groups are stored little-endian.
  std::swap(bytes[0], bytes[3]);
  std::swap(bytes[1], bytes[2]);
  std::swap(bytes[4], bytes[5]);
  std::swap(bytes[6], bytes[7]);
  return bytes;
}

// The low 32 bits come from `at` and the high 32 bits from `at + 4`.
uint64_t readLe64(std::string_view b, size_t at) {
  return static_cast<uint64_t>(readLe32(b, at)) | static_cast<uint64_t>(readLe32(b, at + 4)) << 32;
}

// That is 16 + 8 + 4 + 2 bytes.
constexpr size_t kHeaderObjectSize = 30;  // identifier, size, object count, two reserved bytes
constexpr size_t kObjectHeadSize = 24;    // identifier and size

}  // namespace

// Rebuilds each row's bytes on every call and compares them; input that is not exactly 16 bytes,
// or matches no row, is unknown.
AsfObject asfObjectOf(std::string_view guid) {
  if (guid.size() != 16) return AsfObject::unknown;
  for (const KnownObject& k : kObjects) {
    if (guidBytes(k.guid) == guid) return k.object;
  }
  return AsfObject::unknown;
}

std::string asfGuid(AsfObject object) {
  for (const KnownObject& k : kObjects) {
    if (k.object == object) return guidBytes(k.guid);
  }
  // AsfObject::unknown has no row, so it gets the empty string.
  return {};
}

std::string_view asfObjectName(AsfObject object) {
  for (const KnownObject& k : kObjects) {
    if (k.object == object) return k.name;
  }
  return "error";
}

std::optional<AsfInfo> parseAsfHeader(std::string_view header) {
  // The Header object's own size and object count are not read; the walk runs to the end of the
  // given text instead.
  if (header.size() < kHeaderObjectSize || asfObjectOf(header.substr(0, 16)) != AsfObject::header) {
    return std::nullopt;
  }
  AsfInfo info;
  std::vector<size_t> records;  // where the bitrate records lie
  size_t at = kHeaderObjectSize;
  // A tail shorter than an object head is ignored. `at` never passes header.size(), because each
  // step advances by at most what is left, so this unsigned subtraction cannot wrap.
  while (header.size() - at >= kObjectHeadSize) {
    const AsfObject object = asfObjectOf(header.substr(at, 16));
    // The Data object comes last; its size covers the packets, which follow
    // the header.
    if (object == AsfObject::data) break;
    const uint64_t declared = readLe64(header, at + 16);
    const size_t left = header.size() - at;
    // An object whose declared size reaches past the text makes the whole header invalid.
    if (declared > left) return std::nullopt;
    const size_t size = static_cast<size_t>(declared);
    // A declared size below 24, including 0, still advances by a full head, so the walk always
    // moves forward.
    const std::string_view o = header.substr(at, size > kObjectHeadSize ? size : kObjectHeadSize);
    if (object == AsfObject::fileProperties) {
      // Offsets count from the object's start: file size at 40 and packet length in the 4 bytes 92
      // to 95, hence 96.
      if (o.size() < 96) return std::nullopt;
      info.fileSize = readLe64(o, 40);
      info.packetLength = readLe32(o, 92);
    } else if (object == AsfObject::streamProperties) {
      // The stream type identifier lies at bytes 24 to 39 and the number in byte 72; the 74-byte
      // check covers byte 72.
      if (o.size() < 74) return std::nullopt;
      AsfStream stream;
      switch (asfObjectOf(o.substr(24, 16))) {
        case AsfObject::audioMedia: stream.kind = AsfStreamKind::audio; info.hasAudio = true; break;
        case AsfObject::videoMedia: stream.kind = AsfStreamKind::video; info.hasVideo = true; break;
        case AsfObject::commandMedia: stream.kind = AsfStreamKind::command; break;
        default: stream.kind = AsfStreamKind::other; break;
      }
      stream.number = static_cast<uint8_t>(o[72]) & 0x7F;
      info.streams.push_back(stream);
    } else if (object == AsfObject::streamBitrateProperties) {
      if (o.size() < 26) return std::nullopt;
      // There are `count` 6-byte records from byte 26, each a 2-byte number field and a 4-byte
      // bitrate; count 2 needs 26 + 12 = 38 bytes. Offsets are kept relative to the whole header.
      const size_t count = readLe16(o, 24);
      if (26 + count * 6 > o.size()) return std::nullopt;
      for (size_t i = 0; i < count; ++i) records.push_back(at + 26 + i * 6);
    }
    at += o.size();
  }
  // The bitrate records may come before or after the streams they describe.
  for (const size_t record : records) {
    // Every stream with this number takes the record, and a later record for the same number
    // overwrites an earlier one.
    const int number = static_cast<int>(readLe16(header, record) & 0x7F);
    for (AsfStream& s : info.streams) {
      if (s.number == number) {
        s.bitrate = readLe32(header, record + 2);
        s.recordOffset = record;
      }
    }
  }
  return info;
}

AsfStreamChoice chooseAsfStreams(const AsfInfo& info, int64_t bandwidth) {
  AsfStreamChoice choice;
  int64_t audioRate = 0;
  for (const AsfStream& s : info.streams) {
    // The first audio stream is always taken; after that only a strictly higher bitrate replaces
    // it, so ties keep the earlier stream.
    if (s.kind == AsfStreamKind::audio && (choice.audio < 0 || s.bitrate > audioRate)) {
      choice.audio = s.number;
      audioRate = s.bitrate;
    }
  }
  // Budget is the bandwidth less the chosen audio rate, floored at 0: bandwidth 300000 with audio
  // at 64000 leaves 236000.
  const int64_t budget = bandwidth - audioRate > 0 ? bandwidth - audioRate : 0;
  int64_t best = -1;
  for (const AsfStream& s : info.streams) {
    // `best` starts at -1, so a video stream of bitrate 0 fits even a budget of 0.
    if (s.kind == AsfStreamKind::video && s.bitrate <= budget && static_cast<int64_t>(s.bitrate) > best) {
      choice.video = s.number;
      best = s.bitrate;
    }
  }
  // No video fits the budget: the lowest-bitrate video stream is taken instead, the earliest on
  // ties.
  if (choice.video < 0 && info.hasVideo) {
    int64_t lowest = -1;
    for (const AsfStream& s : info.streams) {
      if (s.kind == AsfStreamKind::video && (lowest < 0 || s.bitrate < lowest)) {
        choice.video = s.number;
        lowest = s.bitrate;
      }
    }
  }
  return choice;
}

namespace {

// Matching is by number alone, so any stream that shares a chosen number counts as chosen.
bool chosen(const AsfStream& s, const AsfStreamChoice& choice) {
  return s.number == choice.audio || s.number == choice.video;
}

}  // namespace

AsfStreamSelection asfStreamSelection(const AsfInfo& info, const AsfStreamChoice& choice) {
  AsfStreamSelection selection;
  selection.count = static_cast<uint32_t>(info.streams.size());
  if (info.streams.empty()) return selection;
  // The first stream's number goes in the high 16 bits and 0xFFFF in the low: stream 1 gives
  // 0x0001FFFF.
  selection.secondArgument = static_cast<uint32_t>(info.streams[0].number) * 65536 + 0xFFFF;
  // The first stream's flags and number are the second argument; its
  // selection opens the body.
  std::string body(2, '\0');
  // Each later stream writes 6 bytes: 0xFFFF, its number, then 0 when chosen or 2 when not.
  for (size_t i = 1; i < info.streams.size(); ++i) {
    putLe16(body, 0xFFFF);
    putLe16(body, static_cast<uint32_t>(info.streams[i].number));
    putLe16(body, chosen(info.streams[i], choice) ? 0 : 2);
  }
  // With n streams, 2 + 6(n - 1) bytes have been written; zeros pad this to 6n + 2, so 3 streams
  // write 14 bytes and end with 20.
  body.resize(info.streams.size() * 6 + 2, '\0');
  selection.body = std::move(body);
  return selection;
}

void clearUnchosenBitrates(std::string& header, const AsfInfo& info, const AsfStreamChoice& choice) {
  // Starting at 1 leaves the first stream's record intact, as the selection always keeps that
  // stream on.
  for (size_t i = 1; i < info.streams.size(); ++i) {
    const AsfStream& s = info.streams[i];
    // Skips streams without a record and any record that would reach past this header's end.
    if (!chosen(s, choice) && s.recordOffset != std::string::npos && s.recordOffset + 6 <= header.size()) {
      // Overwrites the 6 bytes in place, so the header keeps its length.
      header.replace(s.recordOffset, 6, 6, '\0');
    }
  }
}

}  // namespace dl
