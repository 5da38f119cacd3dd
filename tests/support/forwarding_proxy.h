#pragma once
// A small HTTP proxy of our own for the engine's proxy suites, on the shared
// loopback listener. It records every request head it gets, forwards
// absolute-form requests ("GET http://127.0.0.1:P/x") to the server they
// name as origin-form requests, and answers CONNECT by opening the tunnel
// and relaying bytes both ways until either end closes. It reaches loopback
// servers only: a request for any other host is answered 403. It can refuse
// every request with a status of its choosing, or ask for a login.
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_listener.h"

namespace testsupport {

class ForwardingProxy {
 public:
  struct Options {
    // A status ("403 Forbidden") answered to every request instead of
    // forwarding it; empty: forward.
    std::string refuseWith;
    // The Proxy-Authorization value a request must carry ("Basic ...");
    // others are answered 407. Empty: no login asked for.
    std::string requiredAuthorization;
  };

  explicit ForwardingProxy(Options options);
  ForwardingProxy() : ForwardingProxy(Options()) {}

  int port() const { return listener_.port(); }
  // "127.0.0.1:PORT", as a task's proxy setting writes it.
  std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(port()); }
  // The request heads (request line to the blank line), in arrival order.
  std::vector<std::string> requests() const;
  // Their request lines only.
  std::vector<std::string> requestLines() const;

 private:
  void serve(platform::TcpSocket& client);
  // Connects `upstream` to host:port when the host is a loopback one;
  // false otherwise.
  bool connectUpstream(platform::TcpSocket& upstream, const std::string& host, int port);

  const Options options_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  LoopbackListener listener_;  // last: its threads use the members above
};

}  // namespace testsupport
