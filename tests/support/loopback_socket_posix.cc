#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

bool strangerConnects(int port, std::string_view bytes, int timeoutMs) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in from{}, to{};
  from.sin_family = to.sin_family = AF_INET;
  from.sin_addr.s_addr = htonl(0x7F000002u);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<uint16_t>(port));
  bool closedByPeer = false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) == 0 &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd p{fd, POLLIN, 0};
    char c;
    closedByPeer = ::poll(&p, 1, timeoutMs) > 0 && ::recv(fd, &c, 1, 0) <= 0;
  }
  ::close(fd);
  return closedByPeer;
}

}  // namespace testsupport
