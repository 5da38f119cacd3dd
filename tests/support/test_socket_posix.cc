/*
 * Loopback TCP sockets for the tests on POSIX: a listener on a port the system picks, clients that
 * connect to it, and timed accepts and reads. SocketId holds the file descriptor, and each
 * function that makes a socket closes it and returns kNoSocket when any step fails. Descriptors
 * are opened close-on-exec, so programs the tests start do not inherit them.
 */
#include "tests/support/test_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {
namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// True only when the descriptor turns readable within timeoutMs; timeout and errors give false.
// After EINTR the full timeout starts again.
bool pollIn(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeoutMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

// getsockname reads back the port bind chose for port 0; `port` is set only on success.
SocketId listenLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  port = ntohs(a.sin_port);
  return fd;
}

SocketId connectLoopback(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  const sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

SocketId connectLoopbackFrom(uint8_t sourceHost, uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  sockaddr_in source = loopback(0);
  source.sin_addr.s_addr = htonl(0x7F000000u | sourceHost);
  const sockaddr_in a = loopback(port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  return fd;
}

SocketId acceptWithin(SocketId listener, int timeoutMs) {
  if (!pollIn(static_cast<int>(listener), timeoutMs)) return kNoSocket;
  const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return fd < 0 ? kNoSocket : fd;
}

bool readableWithin(SocketId s, int timeoutMs) { return pollIn(static_cast<int>(s), timeoutMs); }

// Bytes read, 0 once the peer has ended its data, -1 on an error; EINTR is retried.
long receiveSome(SocketId s, char* into, size_t room) {
  ssize_t n;
  do {
    n = ::recv(static_cast<int>(s), into, room, 0);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -1 : static_cast<long>(n);
}

// The loop sends again whatever a partial send left; MSG_NOSIGNAL turns a write to a closed peer
// into an error instead of SIGPIPE.
bool sendAll(SocketId s, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(static_cast<int>(s), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void sendImmediately(SocketId s) {
  const int one = 1;
  ::setsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void closeSocket(SocketId s) {
  if (s != kNoSocket) ::close(static_cast<int>(s));
}

// A zero-second linger makes close drop unsent data and reset the connection.
void resetSocket(SocketId s) {
  if (s == kNoSocket) return;
  const linger l{1, 0};
  ::setsockopt(static_cast<int>(s), SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(static_cast<int>(s));
}

bool resetReachesPeer() { return true; }

}  // namespace testsupport
