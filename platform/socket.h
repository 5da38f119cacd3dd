#pragma once
// TCP sockets for the download engine: connect, send and receive with
// time-outs, waiting in 10 ms slices so that a stop is seen within one
// slice, and name resolution to numeric addresses of both families (IPv4 as
// dotted text, IPv6 as the system writes it, never in brackets). Addresses
// passed in are numeric texts of either family. Results are the engine's
// socket-layer codes below, or a socket error number negated; error numbers
// are the Windows Sockets numbers on every system (a POSIX errno is mapped to
// the matching WSA number), so both builds report the same codes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Connects to a numeric IPv4 or IPv6 address. Polls in 10 ms slices, at
  // most timeoutMs / 10 times (at least once). 0 connected,
  // kSocketConnectTimedOut, kSocketStopped, kSocketSelectFailed or a negated
  // error number (-10022 for a text that is no numeric address).
  int connect(const std::string& address, int port, int timeoutMs, const StopCheck& stop);

  // Called for each address that did not answer, with connect()'s code.
  using ConnectFailure = std::function<void(const std::string& address, int code)>;
  // Connects to the first of `addresses` that answers, trying them in the
  // order given, each as connect() tries one (a name with addresses of both
  // families reaches whichever family listens). 0 with *answered (when
  // given) set to the index of the address that answered; kSocketStopped at
  // once on a stop; else the code of the last address tried (kSocketFailed
  // for an empty list). `failed` hears every address that failed.
  int connectFirst(const std::vector<std::string>& addresses, int port, int timeoutMs, const StopCheck& stop,
                   size_t* answered, const ConnectFailure& failed = {});

  // Waits up to timeoutMs for writability, then sends until all bytes are
  // gone or an error. The bytes sent, kSocketWaitTimedOut,
  // kSocketSelectFailed, kSocketNotReady or a negated error number.
  int send(std::string_view bytes, int timeoutMs);

  // Receives at most `size` bytes. Silence longer than idleTimeoutMs gives
  // kSocketReceiveTimedOut; the peer's orderly close kSocketClosedByPeer;
  // a stop kSocketStopped; else the bytes received (> 0) or a negated error.
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop);

  void close();

  // This end's and the peer's address of a connected socket, as numeric
  // text of its family (no brackets); nullopt when it has none.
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

  // Binds a numeric IPv4 or IPv6 address (port 0: any free port) and
  // listens. False on failure.
  bool listen(const std::string& address, int port, int backlog);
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

// True for an IPv6 address as text (without brackets): eight groups of one
// to four hexadecimal digits separated by ':', one "::" standing for one or
// more groups of zeros, the last two groups optionally written as a dotted
// IPv4 address. No zone ("%eth0").
bool isIpv6Address(std::string_view host);

// True for a numeric address of either family.
inline bool isNumericAddress(std::string_view host) { return isDottedAddress(host) || isIpv6Address(host); }

// The addresses of `host`, both families, in the resolver's order, without
// repeats; a numeric address is returned alone as it is. Empty when the name
// cannot be resolved.
std::vector<std::string> resolveHostAddresses(const std::string& host);

// Bytes received and sent by all sockets of the process.
uint64_t totalBytesReceived();
uint64_t totalBytesSent();

}  // namespace platform
