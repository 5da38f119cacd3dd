// The FTP reply reader and the reply parsers on any bytes in any split: a
// server may send anything on the control connection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "downlib/ftp_commands.h"
#include "downlib/ftp_reply.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the size of the pieces the rest arrives in.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  dl::FtpReplyReader whole;
  const size_t taken = whole.feed(bytes);
  dl::FtpReplyReader pieces;
  size_t takenInPieces = 0;
  for (size_t at = 0; at < bytes.size() && pieces.state() == dl::FtpReplyReader::State::needMore; at += piece) {
    takenInPieces += pieces.feed(bytes.substr(at, piece));
  }
  FUZZ_CHECK(taken <= bytes.size());
  FUZZ_CHECK(taken == takenInPieces);
  FUZZ_CHECK(whole.state() == pieces.state());
  FUZZ_CHECK(whole.lines() == pieces.lines());
  FUZZ_CHECK(whole.code() == pieces.code());
  // Everything not yet taken is taken only when the reply needs more.
  FUZZ_CHECK(whole.state() != dl::FtpReplyReader::State::needMore || taken == bytes.size());
  whole.endOfInput();
  FUZZ_CHECK(whole.state() != dl::FtpReplyReader::State::needMore);
  for (const std::string& line : whole.lines()) FUZZ_CHECK(line.size() <= dl::kMaxFtpLineLength);
  if (whole.state() == dl::FtpReplyReader::State::done) {
    FUZZ_CHECK(whole.code() >= 0 && whole.code() <= 999);
    FUZZ_CHECK(dl::isFinalFtpLine(whole.finalLine()));
    FUZZ_CHECK(std::to_string(1000 + whole.code()).substr(1) == whole.finalLine().substr(0, 3));
  } else {
    FUZZ_CHECK(whole.code() == 0);
  }

  if (const auto passive = dl::parsePassiveReply(bytes)) {
    FUZZ_CHECK(passive->port >= 0 && passive->port <= 65535);
    // A reply names an address; the download never connects to it, but it
    // must still be a plain dotted address.
    FUZZ_CHECK(passive->address.size() <= 15);
    FUZZ_CHECK(passive->address.find_first_not_of("0123456789.") == std::string::npos);
  }
  if (const auto size = dl::parseSizeReply(bytes)) FUZZ_CHECK(*size >= 0);
  return 0;
}
