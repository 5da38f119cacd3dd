// URL recognition on any text: an address comes from a server (redirects,
// the update note) as well as from the user.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "downlib/naming.h"
#include "downlib/url.h"
#include "tests/fuzz/file_name_check.h"
#include "tests/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const std::string decoded = dl::decodeUrlPath(url);
  FUZZ_CHECK(decoded.size() <= url.size());

  FUZZ_CHECK(harmlessFileName(dl::nameFromTarget(url)));

  const auto parts = dl::recognizeUrl(url);
  if (!parts) return 0;
  FUZZ_CHECK(!parts->hostPart.empty());
  FUZZ_CHECK(parts->hostPart.find('/') == std::string::npos);
  FUZZ_CHECK(parts->path.starts_with('/'));
  FUZZ_CHECK(parts->port >= 1 && parts->port <= 65535);
  // The address is its scheme, then the host part, then the path.
  FUZZ_CHECK(url.ends_with(parts->hostPart + parts->path));
  const std::string host = dl::hostName(parts->hostPart);
  FUZZ_CHECK(parts->hostPart.find(host) != std::string::npos);
  FUZZ_CHECK(host.find('@') == std::string::npos && host.find('/') == std::string::npos);
  return 0;
}
