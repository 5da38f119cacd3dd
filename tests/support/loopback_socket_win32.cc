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

// The Windows build's suites run under Wine, which does not deliver a
// linger-0 reset to the peer every time (a reset and a plain end of data
// then come in turns, and a suite cannot know which to expect): close
// normally, always, and say so in resetReachesPeer.
void resetConnection(platform::TcpSocket& socket) { closeGently(socket); }

bool resetReachesPeer() { return false; }

}  // namespace testsupport
