/*
 * Listens on a loopback port and hands each accepted connection to the serve function on a thread
 * of its own, joined at destruction.
 */
#include "downlib/test_acceptor.h"

#include <chrono>
#include <memory>

namespace dl::testing {

LoopbackAcceptor::LoopbackAcceptor(int port, Serve serve, int listenTries) : serve_(std::move(serve)) {
  for (int i = 0; i < listenTries; ++i) {
    // Tries up to listenTries times, 100 ms apart; port_ takes the port actually bound, so port 0
    // yields a free one.
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (listener_.listen("127.0.0.1", port, 16)) {
      port_ = listener_.port();
      break;
    }
  }
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackAcceptor::~LoopbackAcceptor() {
  stopping_ = true;
  // The accept thread is joined first because it alone appends to workers_, so the list is
  // complete before they are joined.
  acceptor_.join();
  for (std::thread& t : workers_) t.join();
}

void LoopbackAcceptor::acceptLoop() {
  const platform::StopCheck stop = stopCheck();
  while (!stopping_ && listening()) {
    auto socket = std::make_shared<platform::TcpSocket>();
    // The 100 ms accept wait lets the loop see stopping_ at least that often.
    if (listener_.accept(*socket, 100, stop) != platform::kSocketOk) continue;
    workers_.emplace_back([this, socket] { serve_(*socket); });
  }
}

}  // namespace dl::testing
