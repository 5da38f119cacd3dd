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
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (name(static_cast<int>(handle), reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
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
