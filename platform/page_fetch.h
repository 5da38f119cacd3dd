#pragma once
// The system's HTTP client, for the page fetch: one GET, the whole body into
// memory. Windows uses WinINet; Linux uses libcurl and puts the same request
// on the wire.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Everything the request carries, decided by the caller.
struct PageRequest {
  std::string url;           // without a fragment; not encoded
  std::string userAgent;
  std::string acceptType;    // the one entry of the accept-type list
  std::string extraHeaders;  // added to the request as they stand
  int connectTimeoutMs = 0;
  int sendTimeoutMs = 0;
  int receiveTimeoutMs = 0;  // the longest silence while waiting or reading
  int totalTimeoutMs = 0;    // the whole fetch, redirects included; 0: none
  size_t maxBodyBytes = 0;   // the largest body accepted; 0: no limit
  // The read buffer's size for a Content-Length header value (empty when
  // the response has none).
  size_t (*readBufferSize)(std::string_view contentLength) = nullptr;
};

// The body received (an error status's body too); empty when nothing was
// received. A read that fails midway keeps what came before it; a fetch
// that runs past totalTimeoutMs, or a body (announced or received) larger
// than maxBodyBytes, gives an empty result. The session is opened by the
// first call and kept until the process ends.
std::string fetchPage(const PageRequest& request);

}  // namespace platform
