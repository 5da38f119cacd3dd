/*
 * A gentle close here shuts both directions before closing. A reset turns SO_LINGER on with a zero
 * timeout, so close() aborts the connection.
 */
#include <sys/socket.h>

#include "tests/support/loopback_socket.h"

namespace testsupport {

void closeGently(platform::TcpSocket& socket) {
  if (!socket.isOpen()) return;
  ::shutdown(static_cast<int>(socket.nativeHandle()), SHUT_RDWR);
  socket.close();
}

void resetConnection(platform::TcpSocket& socket) {
  if (!socket.isOpen()) return;
  const linger l{1, 0};
  ::setsockopt(static_cast<int>(socket.nativeHandle()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  socket.close();
}

bool resetReachesPeer() { return true; }

}  // namespace testsupport
