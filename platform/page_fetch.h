#pragma once
// The HTTP client of the page fetch: one GET, the whole body into memory.
// Windows uses the system's WinINet; Linux uses a small client of our own
// over the platform's sockets (and TLS streams for https://) that puts the
// same request on the wire.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

// Lets one thread abandon a fetch that another thread runs, whatever the
// server does: once cancel() has been called the fetch gives up at once and
// returns an empty result. On Linux every wait of the fetch looks at the
// flag every 10 ms (a host name still being looked up is not interrupted);
// on Windows, where a blocking WinINet call cannot look, such a fetch runs
// on a helper thread of its own, which a cancel leaves to end by itself
// within the fetch's time-outs. One object serves one fetch at a time; it
// stays cancelled.
class FetchCancel {
 public:
  FetchCancel() = default;
  FetchCancel(const FetchCancel&) = delete;
  FetchCancel& operator=(const FetchCancel&) = delete;

  void cancel();
  bool cancelled() const { return cancelled_.load(); }

  // For the fetch itself: while an Interrupt lives, cancel() runs its
  // routine once, on the cancelling thread (at once, on this one, when the
  // fetch was cancelled already). After the Interrupt has gone the routine
  // never runs.
  class Interrupt {
   public:
    Interrupt(FetchCancel* owner, std::function<void()> routine);
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

   private:
    friend class FetchCancel;
    FetchCancel* owner_;
    std::function<void()> routine_;
    bool ran_ = false;
  };

 private:
  mutable std::mutex mutex_;
  std::atomic<bool> cancelled_{false};
  Interrupt* interrupt_ = nullptr;  // under mutex_
};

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
  // Abandons the fetch when cancelled (none: the fetch runs to its end).
  FetchCancel* cancel = nullptr;
};

// The body received (an error status's body too); empty when nothing was
// received. A read that fails midway (the connection closed or broken, or
// silent for receiveTimeoutMs, before the body's end) keeps what came
// before it; a fetch that runs past totalTimeoutMs, or a body (announced or
// received) larger than maxBodyBytes, gives an empty result; so does a
// cancelled one. Redirects
// (301, 302, 303, 307) are followed, at most 20 in a row. On Windows the
// WinINet session is opened by the first call and kept until the process
// ends; on Linux every fetch makes its own connections.
std::string fetchPage(const PageRequest& request);

}  // namespace platform
