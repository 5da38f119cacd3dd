// The addresses of a connected socket's two ends.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

namespace platform {

namespace {

using NameFunction = int(WSAAPI*)(SOCKET, sockaddr*, int*);

std::optional<std::string> addressOf(intptr_t handle, NameFunction name) {
  if (static_cast<SOCKET>(handle) == INVALID_SOCKET) return std::nullopt;
  sockaddr_storage address{};
  int size = sizeof address;
  if (name(static_cast<SOCKET>(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
  const void* bytes = nullptr;
  if (address.ss_family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr;
  if (address.ss_family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr;
  char text[INET6_ADDRSTRLEN] = {};
  if (bytes == nullptr || ::inet_ntop(address.ss_family, bytes, text, sizeof text) == nullptr) return std::nullopt;
  return std::string(text);
}

}  // namespace

std::optional<std::string> TcpSocket::localAddress() const { return addressOf(handle_, ::getsockname); }
std::optional<std::string> TcpSocket::peerAddress() const { return addressOf(handle_, ::getpeername); }

}  // namespace platform
