#pragma once
// A connected byte stream of the download engine: plain TCP, or TLS over a
// connected stream (which may itself be a tunnel through a proxy). Every
// stream keeps the socket layer's contract (platform/socket.h): the same
// result codes, time-outs and 10 ms stop checks.
#include <cstddef>
#include <string_view>

#include "platform/socket.h"

namespace platform {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // As TcpSocket::send: the bytes sent, or a socket-layer code.
  virtual int send(std::string_view bytes, int timeoutMs) = 0;
  // As TcpSocket::receive: the bytes received (> 0), kSocketReceiveTimedOut,
  // kSocketClosedByPeer, kSocketStopped or a negated error number.
  virtual int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) = 0;
  virtual void close() = 0;
};

// A TCP connection as a stream. Connect through socket(), then read and
// write through the stream.
class TcpStream final : public ByteStream {
 public:
  TcpSocket& socket() { return socket_; }
  int send(std::string_view bytes, int timeoutMs) override { return socket_.send(bytes, timeoutMs); }
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) override {
    return socket_.receive(buffer, size, idleTimeoutMs, stop);
  }
  void close() override { socket_.close(); }

 private:
  TcpSocket socket_;
};

}  // namespace platform
