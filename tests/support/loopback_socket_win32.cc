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

bool strangerConnects(int port, std::string_view bytes, int timeoutMs) {
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000002u);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<u_short>(port));
  bool closedByPeer = false;
  if (::bind(s, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    (void)::send(s, bytes.data(), static_cast<int>(bytes.size()), 0);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    char c;
    closedByPeer = ::select(0, &set, nullptr, nullptr, &tv) > 0 && ::recv(s, &c, 1, 0) <= 0;
  }
  ::closesocket(s);
  return closedByPeer;
}

}  // namespace testsupport
