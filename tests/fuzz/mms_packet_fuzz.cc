// The MMS packet reader on any bytes in any split: the server's stream
// decides every length the reader goes by.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "downlib/mms_command.h"
#include "downlib/mms_packet.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Reads messages one after another until the bytes run out or one is bad.
std::string readAll(std::string_view bytes, size_t piece) {
  std::string summary;
  dl::MmsPacketReader reader;
  size_t at = 0;
  while (at < bytes.size()) {
    const std::string_view next = bytes.substr(at, piece);
    const size_t taken = reader.feed(next);
    FUZZ_CHECK(taken <= next.size());
    at += taken;
    if (reader.state() == dl::MmsPacketReader::State::bad) return summary + "bad";
    if (reader.state() == dl::MmsPacketReader::State::needMore) {
      FUZZ_CHECK(taken == next.size());
      continue;
    }
    const dl::MmsMessage& m = reader.message();
    FUZZ_CHECK(m.body.size() <= dl::kMaxMmsCommandBody + 0xFFFF);
    if (m.isCommand) {
      FUZZ_CHECK(m.command >= -1 && m.command <= 0xFFFF);
      summary += "c" + std::to_string(m.command) + ":" + std::to_string(m.body.size()) + ";";
    } else {
      FUZZ_CHECK(m.body.size() <= 0xFFFF - 8);
      summary += "p" + std::to_string(m.sequence) + ":" + std::to_string(m.body.size()) + ";";
    }
    reader = dl::MmsPacketReader();
  }
  return summary + (reader.state() == dl::MmsPacketReader::State::needMore ? "more" : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FUZZ_CHECK(readAll(bytes, bytes.size() + 1) == readAll(bytes, piece));

  // What the client builds, the reader reads back.
  const std::string command = dl::buildMmsCommand(data[0], 1, 2, bytes.substr(0, 4096), 9);
  dl::MmsPacketReader reader;
  FUZZ_CHECK(reader.feed(command) == command.size());
  FUZZ_CHECK(reader.state() == dl::MmsPacketReader::State::done);
  FUZZ_CHECK(reader.message().command == data[0]);
  FUZZ_CHECK(reader.message().body == bytes.substr(0, 4096));
  return 0;
}
