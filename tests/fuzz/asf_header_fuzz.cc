// The ASF header parser and the stream choice on any header: an MMS server
// sends the header, and a hostile one (sizes that overflow, counts past the
// end) must be refused without reading outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "downlib/asf_header.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parser is given exactly these bytes, in a buffer of their own, so
  // that the sanitizer sees any read past them.
  const std::string header(reinterpret_cast<const char*>(data), size);
  const std::optional<dl::AsfInfo> info = dl::parseAsfHeader(header);
  if (!info) return 0;
  FUZZ_CHECK(header.size() >= 30);
  for (const dl::AsfStream& s : info->streams) {
    FUZZ_CHECK(s.number >= 0 && s.number <= 127);
    if (s.recordOffset != std::string::npos) FUZZ_CHECK(s.recordOffset + 6 <= header.size());
  }
  for (int64_t bandwidth : {int64_t{0}, int64_t{524300}, int64_t{0xFFFFFFFF}}) {
    const dl::AsfStreamChoice choice = dl::chooseAsfStreams(*info, bandwidth);
    bool audioKnown = choice.audio < 0, videoKnown = choice.video < 0;
    for (const dl::AsfStream& s : info->streams) {
      audioKnown |= s.number == choice.audio && s.kind == dl::AsfStreamKind::audio;
      videoKnown |= s.number == choice.video && s.kind == dl::AsfStreamKind::video;
    }
    FUZZ_CHECK(audioKnown && videoKnown);
    FUZZ_CHECK((choice.video >= 0) == info->hasVideo);
    const dl::AsfStreamSelection selection = dl::asfStreamSelection(*info, choice);
    FUZZ_CHECK(selection.count == info->streams.size());
    FUZZ_CHECK(info->streams.empty() || selection.body.size() == info->streams.size() * 6 + 2);
    std::string cleared = header;
    dl::clearUnchosenBitrates(cleared, *info, choice);
    FUZZ_CHECK(cleared.size() == header.size());
    // Clearing touches only bitrate records: the header still parses.
    FUZZ_CHECK(dl::parseAsfHeader(cleared).has_value());
  }
  return 0;
}
