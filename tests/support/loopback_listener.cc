/*
 * Opens a loopback listener and runs one acceptor thread that hands each accepted connection to a
 * new worker thread running serve_. stop() ends them in a fixed order.
 */
#include "tests/support/loopback_listener.h"

#include <chrono>
#include <memory>

namespace testsupport {

namespace {
// Enough for every connection a download suite opens at once.
constexpr int kBacklog = 64;
// Each accept waits at most this long, so the acceptor notices stopping_ within about 100 ms.
constexpr int kAcceptSliceMs = 100;
}  // namespace

LoopbackListener::LoopbackListener(int port, Serve serve, int listenTries, const std::string& address)
    : serve_(std::move(serve)) {
  for (int i = 0; i < listenTries; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (listener_.listen(address, port, kBacklog)) {
      port_ = listener_.port();
      break;
    }
  }
  // The acceptor starts even when no listen succeeded: port_ then stays 0, listening() is false
  // and acceptLoop returns at once.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() { stop(); }

void LoopbackListener::stop() {
  if (stopping_.exchange(true)) return;
  // The acceptor is joined first because only it appends to workers_, so the vector is still when
  // walked; exchange lets only the first stop() get here.
  acceptor_.join();
  listener_.close();
  for (std::thread& t : workers_) t.join();
}

void LoopbackListener::acceptLoop() {
  const platform::StopCheck stop = stopCheck();
  while (!stopping_ && listening()) {
    auto socket = std::make_shared<platform::TcpSocket>();
    if (listener_.accept(*socket, kAcceptSliceMs, stop) != platform::kSocketOk) continue;
    workers_.emplace_back([this, socket] { serve_(*socket); });
  }
}

}  // namespace testsupport
