#pragma once
// The listener every loopback test server shares: a socket on 127.0.0.1 (or
// ::1, for the IPv6 suites), a
// thread that accepts connections, and a thread per connection that serves
// it. stop() (and the destructor) stops accepting, closes the listening
// socket, asks the serving threads to stop (stopRequested) and waits for all
// of them; a server declares its listener as its last member, so it is
// destroyed first, while what its serving threads use is still there.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace testsupport {

class LoopbackListener {
 public:
  using Serve = std::function<void(platform::TcpSocket& socket)>;

  // Listens on `port` (0: any free port) of the loopback address `address`,
  // trying `listenTries` times 100 ms apart (a fixed port may still be held
  // by another suite for a moment), then serves every connection with
  // `serve`.
  LoopbackListener(int port, Serve serve, int listenTries = 1, const std::string& address = "127.0.0.1");
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  bool stopRequested() const { return stopping_.load(); }
  platform::StopCheck stopCheck() const {
    return [this] { return stopping_.load(); };
  }
  // Ends listening and every connection; later calls do nothing. After it,
  // connections to the port are refused.
  void stop();

 private:
  void acceptLoop();

  Serve serve_;
  platform::TcpListener listener_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace testsupport
