#pragma once
// The page fetch: the body of an HTTP or HTTPS URL, read into memory on the
// caller's thread through the system HTTP client.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/page_fetch.h"

namespace inet {

// The body received, an error status's body included; empty for an empty or
// unusable URL and when nothing was received. Never blocks for long: a
// server that does not answer is given up after the time-outs below, and
// the whole fetch after kTotalTimeoutMs. A body that does not arrive whole
// within that time, or that is larger than kMaxBodyBytes, gives an empty
// result: a part of it is never handed on. A fetch that `cancel` abandons
// (from another thread) ends at once, with an empty result.
std::string httpReadFile(std::string_view url, platform::FetchCancel* cancel = nullptr);

// The request httpReadFile hands to the system client for `url`.
platform::PageRequest pageRequest(std::string_view url);

// The URL up to its first '#': the fragment is never sent.
std::string_view withoutFragment(std::string_view url);

// Content-Length + 1 bytes, at most 102400; 10240 when the header is missing,
// unreadable or not positive.
size_t readBufferSize(std::string_view contentLength);

// A fetch on the user-interface thread (the check of a downloaded update)
// holds the window, so a host that is down or silent must not hold it long:
// a connection is given up after 5 s, and so is a send or a silence of 5 s
// while waiting for or reading the answer. A version note is a few bytes; a healthy server
// answers in milliseconds, a busy one well within these bounds.
inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kSendTimeoutMs = 5000;
inline constexpr int kReceiveTimeoutMs = 5000;

// The whole fetch (every redirect included) ends within this time, however
// the server paces its bytes, and holds at most this many body bytes. The
// version note is a few bytes and a signed manifest a few hundred, so
// neither bound is reached by an honest server; a hostile or broken one can
// neither hold a fetch for long nor fill memory.
inline constexpr int kTotalTimeoutMs = 10000;
inline constexpr size_t kMaxBodyBytes = 64 * 1024;

}  // namespace inet
