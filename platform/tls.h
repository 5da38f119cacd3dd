#pragma once
// TLS client streams over a connected byte stream, with the system's own TLS:
// OpenSSL's libssl on Linux (tls_posix.cc), SChannel on Windows
// (tls_win32.cc). The server's certificate chain is verified against the
// system's trusted roots, plus any given as PEM text, and its name (or IP
// address) against the host the address names. There is no way to turn
// verification off.
//
// A connection given the server's port resumes the TLS session of an earlier
// connection to the same host and port with the same extra roots, when the
// server agrees: a short handshake without the key exchange. The server's
// name and chain are still checked for every connection (SChannel: anew;
// OpenSSL: a session is offered only where it was verified, and keeps that
// verification).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/stream.h"

namespace platform {

// How a handshake ended.
enum class TlsHandshakeResult {
  ok,
  certificateRefused,  // the certificate failed verification: retrying will not help
  cutShort,            // the server closed or reset the connection during the handshake
  timedOut,            // no answer within the time-out
  stopped,             // the stop check said stop
  failed,              // anything else: protocol errors, alerts, a bad CA file
};

struct TlsHandshake {
  TlsHandshakeResult result = TlsHandshakeResult::failed;
  std::string reason;  // plain English: "certificate has expired", ...
  bool resumed = false;  // ok by resuming an earlier connection's session
};

// The successful handshakes of the process so far: full ones and resumed ones.
struct TlsHandshakeCounts {
  uint64_t full = 0;
  uint64_t resumed = 0;
};
TlsHandshakeCounts tlsHandshakeCounts();

class TlsStream final : public ByteStream {
 public:
  // Takes over a connected stream; TLS records travel through it.
  explicit TlsStream(std::unique_ptr<ByteStream> inner);
  ~TlsStream() override;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  // The client handshake with `host` (a name, or a dotted IPv4 address: its
  // certificate must name it). `extraRootsPem` holds certificates trusted
  // besides the system's (PEM, may be empty). The whole handshake must end
  // within timeoutMs. `port`, the server's port, lets the connection resume
  // and keep sessions of that host and port; 0 resumes and keeps none.
  TlsHandshake handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                         const StopCheck& stop, int port = 0);

  // After a successful handshake, as ByteStream. The peer's close_notify,
  // like a plain close, is kSocketClosedByPeer.
  int send(std::string_view bytes, int timeoutMs) override;
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) override;
  void close() override;

  class Backend;

 private:
  std::unique_ptr<Backend> backend_;
};

}  // namespace platform
