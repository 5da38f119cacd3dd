#include "platform/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform {

namespace {

std::atomic<uint64_t> gReceived{0};
std::atomic<uint64_t> gSent{0};

constexpr int kSliceMs = 10;

// The Windows Sockets number of a POSIX error, so that both systems log the
// same texts; 0 for an error without one.
int wsaNumber(int error) {
  switch (error) {
    case EINTR: return 10004;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case ENOTSOCK: return 10038;
    case EMSGSIZE: return 10040;
    case EOPNOTSUPP: return 10045;
    case ENETDOWN: return 10050;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case EPIPE: return 10058;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ENETUNREACH: return 10051;
    case EHOSTUNREACH: return 10065;
    default: return 0;
  }
}

// The negated number of the socket layer's known errors, -1 for others.
int errorCode(int error) {
  switch (wsaNumber(error)) {
    case 10004: case 10014: case 10022: case 10035: case 10036: case 10038: case 10040:
    case 10045: case 10050: case 10052: case 10053: case 10054: case 10056: case 10057:
    case 10058: case 10060: case 10093: case 10051: case 10061: case 10065:
      return -wsaNumber(error);
    default:
      return kSocketFailed;
  }
}

int fdOf(intptr_t handle) { return static_cast<int>(handle); }

// Waits one slice for `events`: 1 ready, 0 not yet, kSocketSelectFailed.
int waitSlice(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  const int n = ::poll(&p, 1, ms);
  if (n < 0) return errno == EINTR ? 0 : kSocketSelectFailed;
  return n;
}

}  // namespace

TcpSocket::TcpSocket() : handle_(-1) {}
TcpSocket::~TcpSocket() { close(); }

bool TcpSocket::isOpen() const { return handle_ >= 0; }

void TcpSocket::close() {
  if (handle_ >= 0) ::close(fdOf(handle_));
  handle_ = -1;
}

int TcpSocket::connect(const std::string& dottedAddress, int port, int timeoutMs, const StopCheck& stop) {
  close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) return -10022;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errorCode(errno);
  handle_ = fd;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return kSocketOk;
  if (errno != EINPROGRESS && errno != EAGAIN) {
    const int code = errorCode(errno);
    close();
    return code;
  }
  const int slices = timeoutMs / kSliceMs > 0 ? timeoutMs / kSliceMs : 1;
  for (int i = 0; i < slices; ++i) {
    if (stop && stop()) return kSocketStopped;
    const int ready = waitSlice(fd, POLLOUT, kSliceMs);
    if (ready < 0) return ready;
    if (ready == 0) continue;
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      close();
      return errorCode(error);
    }
    return kSocketOk;
  }
  return kSocketConnectTimedOut;
}

int TcpSocket::send(std::string_view bytes, int timeoutMs) {
  if (handle_ < 0) return kSocketNotReady;
  const int fd = fdOf(handle_);
  size_t sent = 0;
  int waited = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      gSent += static_cast<uint64_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return errorCode(errno);
    if (waited >= timeoutMs) return kSocketWaitTimedOut;
    const int ready = waitSlice(fd, POLLOUT, kSliceMs);
    if (ready < 0) return ready;
    waited += kSliceMs;
  }
  return static_cast<int>(sent);
}

int TcpSocket::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  if (handle_ < 0) return kSocketNotReady;
  const int fd = fdOf(handle_);
  int idle = 0;
  for (;;) {
    // Try first: on a busy stream the data is usually there already.
    const ssize_t n = ::recv(fd, buffer, size, 0);
    if (n > 0) {
      gReceived += static_cast<uint64_t>(n);
      return static_cast<int>(n);
    }
    if (n == 0) return kSocketClosedByPeer;
    if (errno != EAGAIN && errno != EINTR) return errorCode(errno);
    if (stop && stop()) return kSocketStopped;
    if (idle > idleTimeoutMs) return kSocketReceiveTimedOut;
    const int ready = waitSlice(fd, POLLIN, kSliceMs);
    if (ready < 0) return ready;
    if (ready == 0) idle += kSliceMs;
  }
}

TcpListener::TcpListener() : handle_(-1) {}
TcpListener::~TcpListener() { close(); }

void TcpListener::close() {
  if (handle_ >= 0) ::close(fdOf(handle_));
  handle_ = -1;
}

bool TcpListener::listen(const std::string& dottedAddress, int port, int backlog) {
  close();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, dottedAddress.c_str(), &address.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  handle_ = fd;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, backlog) != 0) {
    close();
    return false;
  }
  return true;
}

int TcpListener::port() const {
  if (handle_ < 0) return 0;
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fdOf(handle_), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  return ntohs(address.sin_port);
}

int TcpListener::accept(TcpSocket& into, int timeoutMs, const StopCheck& stop) {
  into.close();
  if (handle_ < 0) return kSocketNotReady;
  for (int waited = 0;; waited += kSliceMs) {
    const int fd = ::accept4(fdOf(handle_), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      into.handle_ = fd;
      return kSocketOk;
    }
    if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED) return errorCode(errno);
    if (stop && stop()) return kSocketStopped;
    if (waited >= timeoutMs) return kSocketReceiveTimedOut;
    const int ready = waitSlice(fdOf(handle_), POLLIN, kSliceMs);
    if (ready < 0) return ready;
  }
}

std::optional<std::string> resolveHost(const std::string& host) {
  if (isDottedAddress(host)) return host;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return std::string(text);
}

uint64_t totalBytesReceived() { return gReceived; }
uint64_t totalBytesSent() { return gSent; }

}  // namespace platform
