#include "tests/support/loopback_socket.h"

namespace testsupport {

bool connectLoopback(platform::TcpSocket& socket, int port) {
  // The connect wait also uses kSendLimitMs, with an empty stop check.
  return socket.connect("127.0.0.1", port, kSendLimitMs, {}) == platform::kSocketOk;
}

bool sendAll(platform::TcpSocket& socket, std::string_view bytes) {
  // An empty send transmits nothing and only reports whether the socket is still open.
  if (bytes.empty()) return socket.isOpen();
  return socket.send(bytes, kSendLimitMs) == static_cast<int>(bytes.size());
}

int receiveWithin(platform::TcpSocket& socket, char* buffer, size_t size, int timeoutMs,
                  const platform::StopCheck& stop) {
  const int n = socket.receive(buffer, size, timeoutMs, stop);
  if (n > 0) return n;
  switch (n) {
    case platform::kSocketClosedByPeer:
      return kPeerClosed;
    case platform::kSocketReceiveTimedOut:
    case platform::kSocketStopped:
      return kSilence;
    default:
      return kReceiveError;
  }
}

}  // namespace testsupport
