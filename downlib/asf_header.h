#pragma once
// The ASF header as an MMS server sends it: the objects it holds, the
// packet length of the file, its streams and their bitrates, and the choice
// of the streams to ask for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

enum class AsfObject {
  header, data, simpleIndex, fileProperties, streamProperties, streamBitrateProperties,
  contentDescription, extendedContentEncryption, scriptCommand, marker, headerExtension,
  bitrateMutualExclusion, codecList, extendedContentDescription, errorCorrection, padding,
  audioMedia, videoMedia, commandMedia, noErrorCorrection, audioSpread, mutexBitrate,
  mutexUnknown, reserved1, reservedScriptCommand, reservedMarker, audioConcealNone,
  codecComment1Header, asf2Header, unknown,
};

// The object named by a 16-byte identifier (as it stands in the file).
AsfObject asfObjectOf(std::string_view guid);
// The 16 bytes of an object's identifier; empty for AsfObject::unknown.
std::string asfGuid(AsfObject object);
// "header", "data", ..., "error" for an unknown identifier.
std::string_view asfObjectName(AsfObject object);

enum class AsfStreamKind { audio, video, command, other };

struct AsfStream {
  int number = 0;
  AsfStreamKind kind = AsfStreamKind::other;
  uint32_t bitrate = 0;            // average, from the bitrate records; 0 when none
  size_t recordOffset = std::string::npos;  // where its bitrate record lies in the header
};

struct AsfInfo {
  uint32_t packetLength = 0;  // from the file properties
  uint64_t fileSize = 0;
  std::vector<AsfStream> streams;
  bool hasAudio = false;
  bool hasVideo = false;
};

// Parses a header: the Header object's own 30 bytes, then its objects up to
// the end of the text or up to the Data object. nullopt for a header that
// does not begin with the Header object, or whose objects or records reach
// past its end.
std::optional<AsfInfo> parseAsfHeader(std::string_view header);

// The streams to ask for: the audio stream with the highest bitrate, and the
// video stream with the highest bitrate within what the bandwidth leaves
// (else, when there is video, the one with the lowest). -1 for none.
struct AsfStreamChoice {
  int audio = -1;
  int video = -1;
};
AsfStreamChoice chooseAsfStreams(const AsfInfo& info, int64_t bandwidth);

// The stream selection command's arguments and body, for every stream of
// `info`: the first one always on, the others on when chosen.
struct AsfStreamSelection {
  uint32_t count = 0;
  uint32_t secondArgument = 0;  // the first stream's flags and number
  std::string body;
};
AsfStreamSelection asfStreamSelection(const AsfInfo& info, const AsfStreamChoice& choice);

// Zeroes, in `header`, the bitrate records of the streams not chosen.
void clearUnchosenBitrates(std::string& header, const AsfInfo& info, const AsfStreamChoice& choice);

}  // namespace dl
