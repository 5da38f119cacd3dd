// The addresses of a connected socket's two ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/socket.h"

namespace platform {

namespace {

using NameFunction = int (*)(int, sockaddr*, socklen_t*);

std::optional<std::string> addressOf(intptr_t handle, NameFunction name) {
  if (handle < 0) return std::nullopt;
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (name(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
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
