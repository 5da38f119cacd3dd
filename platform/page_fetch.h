#pragma once
// The HTTP client of the page fetch: one GET, the whole body into memory.
// Windows uses the system's WinINet; Linux uses a small client of our own
// over the platform's sockets (and TLS streams for https://) that puts the
// same request on the wire.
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
// received. A read that fails midway (the connection closed or broken, or
// silent for receiveTimeoutMs, before the body's end) keeps what came
// before it; a fetch that runs past totalTimeoutMs, or a body (announced or
// received) larger than maxBodyBytes, gives an empty result. Redirects
// (301, 302, 303, 307) are followed, at most 20 in a row. On Windows the
// WinINet session is opened by the first call and kept until the process
// ends; on Linux every fetch makes its own connections.
std::string fetchPage(const PageRequest& request);

}  // namespace platform
