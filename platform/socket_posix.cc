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

#include <algorithm>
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

// A numeric address of either family with its port; the length of the
// filled part of `storage`, 0 when the text is no numeric address.
socklen_t socketAddress(const std::string& text, int port, sockaddr_storage& storage) {
  storage = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    return sizeof(sockaddr_in);
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    return sizeof(sockaddr_in6);
  }
  return 0;
}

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

int TcpSocket::connect(const std::string& numericAddress, int port, int timeoutMs, const StopCheck& stop) {
  close();
  sockaddr_storage address;
  const socklen_t length = socketAddress(numericAddress, port, address);
  if (length == 0) return -10022;
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return errorCode(errno);
  handle_ = fd;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) return kSocketOk;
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
    // A time-out of 0 asks only for bytes that are there already.
    if (idleTimeoutMs <= 0 || idle > idleTimeoutMs) return kSocketReceiveTimedOut;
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

bool TcpListener::listen(const std::string& numericAddress, int port, int backlog) {
  close();
  sockaddr_storage address;
  const socklen_t length = socketAddress(numericAddress, port, address);
  if (length == 0) return false;
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  handle_ = fd;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, backlog) != 0) {
    close();
    return false;
  }
  return true;
}

int TcpListener::port() const {
  if (handle_ < 0) return 0;
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fdOf(handle_), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  // The port sits at the same place in both families' records.
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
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

std::vector<std::string> resolveHostAddresses(const std::string& host) {
  if (isNumericAddress(host)) return {host};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<std::string> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (a->ai_family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    if (a->ai_family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
    if (bytes == nullptr || ::inet_ntop(a->ai_family, bytes, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  ::freeaddrinfo(found);
  return addresses;
}

uint64_t totalBytesReceived() { return gReceived; }
uint64_t totalBytesSent() { return gSent; }

}  // namespace platform
