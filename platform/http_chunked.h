#pragma once
// Decoding a body sent in the chunked transfer coding, from bytes that
// arrive in any split: each chunk is its size in hexadecimal (with optional
// extensions after ';'), CR LF, that many bytes and CR LF; a chunk of size 0
// ends the body, followed by optional trailer lines and an empty line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class ChunkedDecoder {
 public:
  enum class State { needMore, done, bad };

  // `limit`: the most decoded bytes accepted; a body that grows past it is
  // bad, so that memory stays bounded.
  explicit ChunkedDecoder(size_t limit) : limit_(limit) {}

  // Decodes what it can of `bytes`, appending the data to `out`; returns how
  // many bytes it took (all of them, unless the body ended or went bad).
  size_t feed(std::string_view bytes, std::string& out);
  State state() const { return state_; }
  size_t decodedBytes() const { return decoded_; }

 private:
  enum class Step { size, data, dataEnd, trailer };
  bool endSizeLine();

  State state_ = State::needMore;
  Step step_ = Step::size;
  std::string line_;    // the size line or trailer line being read
  uint64_t left_ = 0;   // bytes of the current chunk still to come
  size_t decoded_ = 0;
  size_t limit_;
};

}  // namespace platform
