#pragma once
// TCP sockets for the download engine: connect, send and receive with
// time-outs, waiting in 10 ms slices so that a stop is seen within one
// slice, and name resolution to dotted IPv4 text. Results are the engine's
// socket-layer codes below, or a socket error number negated; error numbers
// are the Windows Sockets numbers on every system (a POSIX errno is mapped to
// the matching WSA number), so both builds report the same codes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Socket-layer result codes.
inline constexpr int kSocketOk = 0;
inline constexpr int kSocketFailed = -1;          // an error without a WSA number of its own
inline constexpr int kSocketSelectFailed = -5;    // waiting for readiness failed
inline constexpr int kSocketWaitTimedOut = -6;    // not writable within the send time-out
inline constexpr int kSocketNotReady = -9;        // woke up but the socket is not ready
inline constexpr int kSocketReceiveTimedOut = -10;
inline constexpr int kSocketConnectTimedOut = -11;
inline constexpr int kSocketStopped = -20;        // the caller's stop check said stop
inline constexpr int kSocketClosedByPeer = -22;   // a receive of 0 bytes

// Answers true when the waiting caller has been asked to stop.
using StopCheck = std::function<bool()>;

class TcpSocket {
 public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  bool isOpen() const;

  // Connects to a dotted IPv4 address. Polls in 10 ms slices, at most
  // timeoutMs / 10 times (at least once). 0 connected, kSocketConnectTimedOut,
  // kSocketStopped, kSocketSelectFailed or a negated error number.
  int connect(const std::string& dottedAddress, int port, int timeoutMs, const StopCheck& stop);

  // Waits up to timeoutMs for writability, then sends until all bytes are
  // gone or an error. The bytes sent, kSocketWaitTimedOut,
  // kSocketSelectFailed, kSocketNotReady or a negated error number.
  int send(std::string_view bytes, int timeoutMs);

  // Receives at most `size` bytes. Silence longer than idleTimeoutMs gives
  // kSocketReceiveTimedOut; the peer's orderly close kSocketClosedByPeer;
  // a stop kSocketStopped; else the bytes received (> 0) or a negated error.
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop);

  void close();

  // This end's and the peer's IPv4 address of a connected socket, as dotted
  // text; nullopt when it has none.
  std::optional<std::string> localAddress() const;
  std::optional<std::string> peerAddress() const;

  // The system's handle (a file descriptor or a SOCKET), for the options
  // this class does not cover: the test servers' linger-0 resets. The
  // socket keeps it and closes it.
  intptr_t nativeHandle() const { return handle_; }

 private:
  friend class TcpListener;
  intptr_t handle_;
};

// A listening TCP socket on a local address (FTP's active mode, test
// servers).
class TcpListener {
 public:
  TcpListener();
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Binds `dottedAddress` (port 0: any free port) and listens. False on failure.
  bool listen(const std::string& dottedAddress, int port, int backlog);
  // The port bound, 0 when not listening.
  int port() const;
  // Waits up to timeoutMs in 10 ms slices for a connection. 0 with `into`
  // connected, kSocketReceiveTimedOut, kSocketStopped or a negated error.
  int accept(TcpSocket& into, int timeoutMs, const StopCheck& stop);
  void close();

 private:
  intptr_t handle_;
};

// True for four dot-separated parts of one to three digits, each at most 255.
bool isDottedAddress(std::string_view host);

// The first IPv4 address of `host` as dotted text; a dotted address is
// returned as it is. nullopt when the name cannot be resolved.
std::optional<std::string> resolveHost(const std::string& host);

// Bytes received and sent by all sockets of the process.
uint64_t totalBytesReceived();
uint64_t totalBytesSent();

}  // namespace platform
