#pragma once
// For the TLS backends: counts a successful handshake (tlsHandshakeCounts,
// tls.h).
namespace platform {
void countTlsHandshake(bool resumed);
}  // namespace platform
