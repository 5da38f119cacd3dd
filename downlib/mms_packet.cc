#include "downlib/mms_packet.h"

#include <algorithm>

#include "downlib/mms_command.h"

namespace dl {

size_t MmsPacketReader::feed(std::string_view bytes) {
  size_t taken = 0;
  while (state_ == State::needMore && taken < bytes.size()) {
    const size_t n = std::min(need_ - bytes_.size(), bytes.size() - taken);
    bytes_.append(bytes.substr(taken, n));
    taken += n;
    if (bytes_.size() < need_) break;
    if (!sized_) {
      decide();
    } else {
      complete();
    }
  }
  return taken;
}

// Called when the bytes known so far are there: tells the message's kind
// and full length, or completes it.
void MmsPacketReader::decide() {
  const std::string_view b = bytes_;
  if (readLe32(b, 4) == kMmsSignature) {
    message_.isCommand = true;
    if (b.size() < 12) {
      need_ = 12;  // the length follows the signature
      return;
    }
    const uint32_t length = readLe32(b, 8);
    // The length counts from offset 16 and covers at least the rest of the
    // 48-byte header.
    if (length < kMmsCommandHeaderSize - 16 || length - 32 > kMaxMmsCommandBody) {
      state_ = State::bad;
      return;
    }
    need_ = 16 + static_cast<size_t>(length);
  } else {
    const uint32_t length = readLe16(b, 6);
    if (length < 8) {
      state_ = State::bad;
      return;
    }
    need_ = length;
  }
  sized_ = true;
  if (bytes_.size() >= need_) complete();
}

void MmsPacketReader::complete() {
  const std::string_view b = bytes_;
  if (message_.isCommand) {
    message_.command = readLe32(b, 12) == kMmsProtocolTag ? static_cast<int>(readLe16(b, 36)) : -1;
    message_.arg1 = readLe32(b, 40);
    message_.arg2 = readLe32(b, 44);
    message_.body.assign(b.substr(kMmsCommandHeaderSize));
  } else {
    message_.sequence = readLe32(b, 0);
    message_.kind = static_cast<uint8_t>(b[4]);
    message_.flags = static_cast<uint8_t>(b[5]);
    message_.body.assign(b.substr(8));
  }
  bytes_.clear();
  state_ = State::done;
}

}  // namespace dl
