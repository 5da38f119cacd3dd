#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<uint64_t> gReceived{0};
std::atomic<uint64_t> gSent{0};

constexpr int kSliceMs = 10;

// Winsock is started once, the first time a socket is needed.
bool startWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// The negated number of the socket layer's known errors, -1 for others.
int errorCode(int error) {
  switch (error) {
    case 10004: case 10014: case 10022: case 10035: case 10036: case 10038: case 10040:
    case 10045: case 10050: case 10052: case 10053: case 10054: case 10056: case 10057:
    case 10058: case 10060: case 10093: case 10051: case 10061: case 10065:
      return -error;
    default:
      return kSocketFailed;
  }
}

SOCKET socketOf(intptr_t handle) { return static_cast<SOCKET>(handle); }

// A numeric address of either family with its port; the length of the
// filled part of `storage`, 0 when the text is no numeric address.
int socketAddress(const std::string& text, int port, sockaddr_storage& storage) {
  storage = {};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
  if (inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<u_short>(port));
    return sizeof(sockaddr_in);
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
  if (inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<u_short>(port));
    return sizeof(sockaddr_in6);
  }
  return 0;
}

// Waits one slice for readability or writability: 1 ready, 0 not yet,
// kSocketSelectFailed.
int waitSlice(SOCKET s, bool write, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval wait{0, ms * 1000};
  const int n = select(0, write ? nullptr : &set, write ? &set : nullptr, &failed, &wait);
  if (n == SOCKET_ERROR) return kSocketSelectFailed;
  if (n == 0) return 0;
  return 1;
}

}  // namespace

TcpSocket::TcpSocket() : handle_(static_cast<intptr_t>(INVALID_SOCKET)) {}
TcpSocket::~TcpSocket() { close(); }

bool TcpSocket::isOpen() const { return socketOf(handle_) != INVALID_SOCKET; }

void TcpSocket::close() {
  if (isOpen()) closesocket(socketOf(handle_));
  handle_ = static_cast<intptr_t>(INVALID_SOCKET);
}

int TcpSocket::connect(const std::string& numericAddress, int port, int timeoutMs, const StopCheck& stop) {
  close();
  if (!startWinsock()) return -10093;
  sockaddr_storage address;
  const int length = socketAddress(numericAddress, port, address);
  if (length == 0) return -10022;
  const SOCKET s = socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return errorCode(WSAGetLastError());
  handle_ = static_cast<intptr_t>(s);
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  if (::connect(s, reinterpret_cast<sockaddr*>(&address), length) == 0) return kSocketOk;
  const int error = WSAGetLastError();
  if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
    close();
    return errorCode(error);
  }
  const int slices = timeoutMs / kSliceMs > 0 ? timeoutMs / kSliceMs : 1;
  for (int i = 0; i < slices; ++i) {
    if (stop && stop()) return kSocketStopped;
    const int ready = waitSlice(s, true, kSliceMs);
    if (ready < 0) return ready;
    if (ready == 0) continue;
    int failure = 0;
    int size = sizeof failure;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &size);
    if (failure != 0) {
      close();
      return errorCode(failure);
    }
    return kSocketOk;
  }
  return kSocketConnectTimedOut;
}

int TcpSocket::send(std::string_view bytes, int timeoutMs) {
  if (!isOpen()) return kSocketNotReady;
  const SOCKET s = socketOf(handle_);
  size_t sent = 0;
  int waited = 0;
  while (sent < bytes.size()) {
    const int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      gSent += static_cast<uint64_t>(n);
      continue;
    }
    const int error = WSAGetLastError();
    if (n == SOCKET_ERROR && error != WSAEWOULDBLOCK) return errorCode(error);
    if (waited >= timeoutMs) return kSocketWaitTimedOut;
    const int ready = waitSlice(s, true, kSliceMs);
    if (ready < 0) return ready;
    waited += kSliceMs;
  }
  return static_cast<int>(sent);
}

int TcpSocket::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  if (!isOpen()) return kSocketNotReady;
  const SOCKET s = socketOf(handle_);
  int idle = 0;
  for (;;) {
    const int n = recv(s, buffer, static_cast<int>(size), 0);
    if (n > 0) {
      gReceived += static_cast<uint64_t>(n);
      return n;
    }
    if (n == 0) return kSocketClosedByPeer;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return errorCode(error);
    if (stop && stop()) return kSocketStopped;
    // A time-out of 0 asks only for bytes that are there already.
    if (idleTimeoutMs <= 0 || idle > idleTimeoutMs) return kSocketReceiveTimedOut;
    const int ready = waitSlice(s, false, kSliceMs);
    if (ready < 0) return ready;
    if (ready == 0) idle += kSliceMs;
  }
}

TcpListener::TcpListener() : handle_(static_cast<intptr_t>(INVALID_SOCKET)) {}
TcpListener::~TcpListener() { close(); }

void TcpListener::close() {
  if (socketOf(handle_) != INVALID_SOCKET) closesocket(socketOf(handle_));
  handle_ = static_cast<intptr_t>(INVALID_SOCKET);
}

bool TcpListener::listen(const std::string& numericAddress, int port, int backlog) {
  close();
  if (!startWinsock()) return false;
  sockaddr_storage address;
  const int length = socketAddress(numericAddress, port, address);
  if (length == 0) return false;
  const SOCKET s = socket(address.ss_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  handle_ = static_cast<intptr_t>(s);
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (bind(s, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(s, backlog) != 0) {
    close();
    return false;
  }
  return true;
}

int TcpListener::port() const {
  if (socketOf(handle_) == INVALID_SOCKET) return 0;
  sockaddr_storage address{};
  int size = sizeof address;
  if (getsockname(socketOf(handle_), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  // The port sits at the same place in both families' records.
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

int TcpListener::accept(TcpSocket& into, int timeoutMs, const StopCheck& stop) {
  into.close();
  if (socketOf(handle_) == INVALID_SOCKET) return kSocketNotReady;
  for (int waited = 0;; waited += kSliceMs) {
    const SOCKET s = ::accept(socketOf(handle_), nullptr, nullptr);
    if (s != INVALID_SOCKET) {
      u_long nonBlocking = 1;
      ioctlsocket(s, FIONBIO, &nonBlocking);
      const BOOL one = TRUE;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
      into.handle_ = static_cast<intptr_t>(s);
      return kSocketOk;
    }
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return errorCode(error);
    if (stop && stop()) return kSocketStopped;
    if (waited >= timeoutMs) return kSocketReceiveTimedOut;
    const int ready = waitSlice(socketOf(handle_), false, kSliceMs);
    if (ready < 0) return ready;
  }
}

std::vector<std::string> resolveHostAddresses(const std::string& host) {
  if (isNumericAddress(host)) return {host};
  if (!startWinsock()) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<std::string> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* bytes = nullptr;
    if (a->ai_family == AF_INET) bytes = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    if (a->ai_family == AF_INET6) bytes = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
    if (bytes == nullptr || inet_ntop(a->ai_family, bytes, text, sizeof text) == nullptr) continue;
    if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
  }
  freeaddrinfo(found);
  return addresses;
}

uint64_t totalBytesReceived() { return gReceived; }
uint64_t totalBytesSent() { return gSent; }

}  // namespace platform
