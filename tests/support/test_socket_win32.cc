/*
 * The same loopback TCP helpers over Winsock. SocketId holds the SOCKET value, and each function
 * that makes a socket first calls needWinsock, which starts Winsock on first use and cleans it up
 * at exit. Timed waits use select on a one-socket set. closeSocket ends the data before closing,
 * and resetReachesPeer returns false here where the POSIX helpers return true.
 */
#include "tests/support/test_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace testsupport {
namespace {

// Winsock counts its users; the test servers are one more.
struct WinsockUser {
  // The WSAStartup result is ignored; if it fails, the socket call after it fails and kNoSocket is
  // returned.
  WinsockUser() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~WinsockUser() { WSACleanup(); }
};

// A function-local static: constructed on the first call only, destroyed once at program exit.
void needWinsock() { static WinsockUser user; }

sockaddr_in loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// timeoutMs splits into seconds and microseconds, 2500 into {2, 500000}; Winsock ignores select's
// first argument. Timeout and errors give false, with no retry.
bool selectIn(SOCKET s, int timeoutMs) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return ::select(0, &set, nullptr, nullptr, &tv) > 0;
}

SOCKET raw(SocketId s) { return static_cast<SOCKET>(s); }

}  // namespace

// As on POSIX, getsockname reads back the port bind chose for port 0, and `port` is set only on
// success.
SocketId listenLoopback(uint16_t& port) {
  needWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in a = loopback(0);
  int len = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  port = ntohs(a.sin_port);
  return static_cast<SocketId>(s);
}

SocketId connectLoopback(uint16_t port) {
  needWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  const sockaddr_in a = loopback(port);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketId>(s);
}

SocketId connectLoopbackFrom(uint8_t sourceHost, uint16_t port) {
  needWinsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kNoSocket;
  sockaddr_in source = loopback(0);
  source.sin_addr.s_addr = htonl(0x7F000000u | sourceHost);
  const sockaddr_in a = loopback(port);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
      ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    ::closesocket(s);
    return kNoSocket;
  }
  return static_cast<SocketId>(s);
}

SocketId acceptWithin(SocketId listener, int timeoutMs) {
  if (!selectIn(raw(listener), timeoutMs)) return kNoSocket;
  const SOCKET s = ::accept(raw(listener), nullptr, nullptr);
  return s == INVALID_SOCKET ? kNoSocket : static_cast<SocketId>(s);
}

bool readableWithin(SocketId s, int timeoutMs) { return selectIn(raw(s), timeoutMs); }

// recv takes an int length, so room is narrowed to int; 0 means the peer ended its data.
long receiveSome(SocketId s, char* into, size_t room) {
  const int n = ::recv(raw(s), into, static_cast<int>(room), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

// The loop sends again whatever a partial send left; the length is narrowed to int for Winsock.
bool sendAll(SocketId s, std::string_view bytes) {
  while (!bytes.empty()) {
    const int n = ::send(raw(s), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Winsock's setsockopt takes the option value as a char pointer, hence the cast of the BOOL.
void sendImmediately(SocketId s) {
  const BOOL one = TRUE;
  ::setsockopt(raw(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

void closeSocket(SocketId s) {
  if (s == kNoSocket) return;
  // Tell the peer the end of data before closing, so that nothing it has not
  // read yet turns the close into a reset.
  ::shutdown(raw(s), SD_SEND);
  ::closesocket(raw(s));
}

// A zero-second linger makes closesocket reset the connection instead of ending it.
void resetSocket(SocketId s) {
  if (s == kNoSocket) return;
  const linger l{1, 0};
  ::setsockopt(raw(s), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  ::closesocket(raw(s));
}

bool resetReachesPeer() { return false; }

}  // namespace testsupport
