#pragma once
// The MMS packet reader: fed the bytes of the TCP stream in any split, it
// reads one incoming message, either a command (the 8 bytes 1, 0xB00BFACE,
// then a length) or a data packet (an 8-byte header that gives its own
// length), and tells when it is complete.
#include <cstdint>
#include <string>
#include <string_view>

namespace dl {

// The longest command body accepted; a longer one is refused.
inline constexpr uint32_t kMaxMmsCommandBody = 1 << 20;

struct MmsMessage {
  bool isCommand = false;
  // A command: its 16-bit number, -1 when it does not carry "MMS " at
  // offset 12 (such a command counts for nothing), its two arguments and
  // its body.
  int command = 0;
  uint32_t arg1 = 0;
  uint32_t arg2 = 0;
  // A data packet: sequence number, kind (2: part of the ASF header), flags
  // and payload (the bytes after the 8-byte header).
  uint32_t sequence = 0;
  uint8_t kind = 0;
  uint8_t flags = 0;
  std::string body;  // the command's body or the packet's payload
};

inline constexpr uint8_t kMmsHeaderPacket = 2;

class MmsPacketReader {
 public:
  enum class State { needMore, done, bad };

  // Takes bytes up to the end of the message; returns how many it took.
  size_t feed(std::string_view bytes);
  State state() const { return state_; }
  const MmsMessage& message() const { return message_; }

 private:
  void decide();
  void complete();

  State state_ = State::needMore;
  std::string bytes_;
  size_t need_ = 8;  // bytes of the whole message known to be needed so far
  bool sized_ = false;
  MmsMessage message_;
};

}  // namespace dl
