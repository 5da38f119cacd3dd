// The HTTP header reader and the field parser on any bytes in any split: a
// server may send anything, and a file name it suggests must stay a plain
// name inside the download directory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "downlib/http_header.h"
#include "downlib/settings.h"
#include "tests/fuzz/file_name_check.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the size of the pieces the rest arrives in.
  const size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  dl::HttpHeaderReader whole;
  whole.feed(bytes);
  dl::HttpHeaderReader pieces;
  for (size_t at = 0; at < bytes.size(); at += piece) pieces.feed(bytes.substr(at, piece));

  // The split makes no difference to the outcome or the header.
  FUZZ_CHECK(whole.state() == pieces.state());
  if (whole.state() != dl::HttpHeaderReader::State::done) return 0;
  FUZZ_CHECK(whole.header() == pieces.header());
  FUZZ_CHECK(whole.bodyStart().substr(0, pieces.bodyStart().size()) == pieces.bodyStart());

  const std::string_view header = whole.header();
  FUZZ_CHECK(header.size() <= dl::kMaxHeaderSize);
  FUZZ_CHECK(header.starts_with("HTTP/1.1") || header.starts_with("HTTP/1.0"));
  FUZZ_CHECK(header.ends_with("\r\n\r\n"));
  // The body starts right after the header in what was received.
  FUZZ_CHECK(bytes.find(std::string(header) + std::string(whole.bodyStart())) != std::string_view::npos);

  const dl::HttpResponse response = dl::parseHttpHeader(header);
  FUZZ_CHECK(response.status >= 0 && response.status <= 999);
  FUZZ_CHECK(response.contentLength >= -1 && response.rangeStart >= -1 && response.rangeTotal >= -1);
  if (response.disposition) {
    if (const auto name = dl::dispositionFileName(*response.disposition)) FUZZ_CHECK(harmlessFileName(*name));
  }
  // Any value, not only one from a header.
  if (const auto name = dl::dispositionFileName(bytes)) FUZZ_CHECK(harmlessFileName(*name));

  if (const auto n = dl::parseDecimal(bytes)) {
    FUZZ_CHECK(*n >= 0);
    const std::string digits = std::to_string(*n);
    std::string_view given = bytes;
    while (given.size() > 1 && given.front() == '0') given.remove_prefix(1);
    FUZZ_CHECK(given == digits);
  }
  return 0;
}
