// The Linux page fetch's response reader and its addresses on any bytes: a
// server may send anything. The reader's outcome does not depend on how the
// bytes arrive, and the body it keeps stays within the limit; a Location of
// any bytes resolves to an address whose request line holds no blank or
// control byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http_response.h"
#include "platform/page_address.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the size of the pieces, the second the limit.
  const size_t piece = 1 + data[0] % 64;
  const size_t limit = data[1] % 4 == 0 ? 0 : 1 + data[1];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  platform::HttpResponseReader whole(limit);
  whole.feed(bytes);
  whole.end();
  platform::HttpResponseReader pieces(limit);
  for (size_t at = 0; at < bytes.size(); at += piece) pieces.feed(bytes.substr(at, piece));
  pieces.end();
  FUZZ_CHECK(whole.state() == pieces.state());
  FUZZ_CHECK(whole.status() == pieces.status());
  FUZZ_CHECK(whole.body() == pieces.body());
  FUZZ_CHECK(limit == 0 || whole.body().size() <= limit);
  FUZZ_CHECK(whole.state() != platform::HttpResponseReader::State::head &&
             whole.state() != platform::HttpResponseReader::State::body);
  FUZZ_CHECK(whole.status() >= 0 && whole.status() <= 999);

  const auto base = platform::parsePageAddress("http://h:8080/a/b?c");
  FUZZ_CHECK(base.has_value());
  const std::string resolved = platform::resolveLocation(*base, bytes);
  for (std::string_view text : {bytes, std::string_view(resolved)}) {
    const auto address = platform::parsePageAddress(text);
    if (!address) continue;
    FUZZ_CHECK(!address->target.empty() && address->target[0] == '/');
    const std::string line = platform::absoluteUrl(*address);
    for (char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x7F);
  }
  return 0;
}
