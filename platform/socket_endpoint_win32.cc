// The addresses of a connected socket's two ends.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

namespace platform {

namespace {

using NameFunction = int(WSAAPI*)(SOCKET, sockaddr*, int*);

std::optional<std::string> addressOf(intptr_t handle, NameFunction name) {
  if (static_cast<SOCKET>(handle) == INVALID_SOCKET) return std::nullopt;
  sockaddr_in address{};
  int size = sizeof address;
  if (name(static_cast<SOCKET>(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      address.sin_family != AF_INET) {
    return std::nullopt;
  }
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> TcpSocket::localAddress() const { return addressOf(handle_, ::getsockname); }
std::optional<std::string> TcpSocket::peerAddress() const { return addressOf(handle_, ::getpeername); }

}  // namespace platform
