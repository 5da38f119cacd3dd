#include <winsock2.h>
#include <ws2tcpip.h>

#include "tests/support/loopback_socket.h"

namespace testsupport {

namespace {
void startWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

bool readable(SOCKET s, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &tv) > 0;
}
}  // namespace

SocketHandle listenOnLoopback(int& port) {
  startWinsock();
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    closesocket(s);
    return -1;
  }
  port = ntohs(a.sin_port);
  return static_cast<SocketHandle>(s);
}

SocketHandle acceptWithin(SocketHandle listener, int timeoutMs) {
  if (!readable(static_cast<SOCKET>(listener), timeoutMs)) return -1;
  const SOCKET s = accept(static_cast<SOCKET>(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return -1;
  // A client that stops reading cannot hold a server thread for ever.
  DWORD limit = kSendLimitMs;
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
  return static_cast<SocketHandle>(s);
}

int receiveWithin(SocketHandle s, char* buffer, size_t size, int timeoutMs) {
  if (!readable(static_cast<SOCKET>(s), timeoutMs)) return -2;
  const int got = recv(static_cast<SOCKET>(s), buffer, static_cast<int>(size), 0);
  return got < 0 ? -1 : got;
}

bool sendAll(SocketHandle s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = send(static_cast<SOCKET>(s), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

void closeSocket(SocketHandle s) {
  if (s < 0) return;
  shutdown(static_cast<SOCKET>(s), SD_BOTH);
  closesocket(static_cast<SOCKET>(s));
}

}  // namespace testsupport
