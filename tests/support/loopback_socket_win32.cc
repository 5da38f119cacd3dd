#include <winsock2.h>

#include "tests/support/loopback_socket.h"

namespace testsupport {

namespace {
SOCKET raw(const platform::TcpSocket& socket) { return static_cast<SOCKET>(socket.nativeHandle()); }
}  // namespace

void closeGently(platform::TcpSocket& socket) {
  if (!socket.isOpen()) return;
  ::shutdown(raw(socket), SD_SEND);
  socket.close();
}

void resetConnection(platform::TcpSocket& socket) {
  if (!socket.isOpen()) return;
  const linger l{1, 0};
  ::setsockopt(raw(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  socket.close();
}

bool resetReachesPeer() { return false; }

}  // namespace testsupport
