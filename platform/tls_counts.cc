// The process's counts of successful TLS handshakes, which both backends
// add to.
#include <atomic>

#include "platform/tls.h"
#include "platform/tls_counts.h"

namespace platform {

namespace {
std::atomic<uint64_t> gFull{0};
std::atomic<uint64_t> gResumed{0};
}  // namespace

void countTlsHandshake(bool resumed) { (resumed ? gResumed : gFull).fetch_add(1, std::memory_order_relaxed); }

TlsHandshakeCounts tlsHandshakeCounts() {
  return {gFull.load(std::memory_order_relaxed), gResumed.load(std::memory_order_relaxed)};
}

}  // namespace platform
