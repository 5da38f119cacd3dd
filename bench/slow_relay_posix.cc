// slow_relay: a TCP relay that makes a fast link behave like a long, lossy
// one for the connections that pass through it (bench/slow_network.sh runs
// it between the download programs and nginx, as the kernel here has no
// netem).
//
//   slow_relay LISTEN_ADDR LISTEN_PORT TARGET_ADDR TARGET_PORT
//              [--rtt-ms 80] [--loss 0.005] [--seed 1] [--seconds 900]
//              [--verbose]
//
// What it imitates, per relayed connection:
// - the round trip: every chunk is held for half the round trip in each
//   direction; the handshake's round trip by holding the connection's first
//   request one round trip longer (the client's connect() itself returns at
//   once, as the relay's kernel accepts it);
// - the sender's congestion window, as the round trip makes it matter: the
//   relay reads from the server only while the bytes not yet acknowledged
//   (read less than half a round trip after their delivery to the client)
//   fit in the window. The window starts at 10 segments of 1448 bytes,
//   doubles every round trip (slow start) and then grows by one segment per
//   round trip (Reno), up to 4 MiB (a receive window);
// - loss: each 1448-byte segment of the server's data is lost with the given
//   probability. With a window of 4 segments or more, three duplicate
//   acknowledgements come and the loss is repaired by a fast retransmission:
//   the data from the lost segment on is delivered one round trip late and
//   the window halves. With a smaller window the sender waits for its
//   retransmission time-out (200 ms plus the round trip): the data is held
//   that long and the window drops to one segment.
// What it does not imitate: packets on the wire (the real hops are a veth
// pair without delay), queues that build up in routers, losses of requests
// and acknowledgements, SACK, CUBIC's window growth, a shared bottleneck
// (slow_network.sh can add one with tc htb), and a receive window below
// 4 MiB other than by the client's reading speed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kSegment = 1448;          // bytes of one TCP segment
constexpr double kInitialWindow = 10 * kSegment;
constexpr double kMaxWindow = 4 << 20;
constexpr int64_t kMinimumTimeoutUs = 200000;
constexpr size_t kReadBlock = 65536;
constexpr size_t kMaxRequestQueue = 1 << 20;

struct Options {
  std::string listenAddress, targetAddress;
  int listenPort = 0, targetPort = 0;
  int64_t rttUs = 80000;
  double loss = 0.005;
  unsigned seed = 1;
  int seconds = 900;
  bool verbose = false;  // a line for each connection as it closes
};

struct Stats {
  long connections = 0, fastRetransmits = 0, timeouts = 0;
  long long bytesDown = 0;
};

int64_t nowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Chunk {
  std::string bytes;
  size_t sent = 0;
  int64_t releaseUs = 0;  // not written on before this time
};

struct Acknowledgement {
  int64_t atUs;
  size_t bytes;
};

// One client connection and its connection to the target.
struct Link {
  int client = -1, server = -1;
  bool connected = false, serverEnded = false, closed = false;
  int64_t acceptedUs = 0, firstByteUs = 0;
  long number = 0;
  long long bytesDown = 0;
  std::deque<Chunk> up, down;
  size_t upQueued = 0;
  std::deque<Acknowledgement> unacknowledged;
  double inFlight = 0, window = kInitialWindow, threshold = kMaxWindow;
  int64_t lastReleaseUs = 0;
  long segmentsToLoss = 0;

  ~Link() {
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }
};

class Relay {
 public:
  explicit Relay(const Options& o) : o_(o), random_(o.seed) {}
  bool listen();
  void run();
  const Stats& stats() const { return stats_; }

 private:
  long drawSegmentsToLoss();
  void accept();
  void readUp(Link& l);
  void readDown(Link& l);
  bool writeOut(int fd, std::deque<Chunk>& queue, Link& l, bool down);
  void acknowledge(Link& l, int64_t now);
  void service(Link& l, short clientEvents, short serverEvents);

  Options o_;
  std::mt19937_64 random_;
  Stats stats_;
  int listener_ = -1;
  std::vector<std::unique_ptr<Link>> links_;
};

volatile sig_atomic_t gStop = 0;
void onSignal(int) { gStop = 1; }

bool parseAddress(const std::string& text, int port, sockaddr_in& out) {
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(static_cast<uint16_t>(port));
  return port > 0 && port < 65536 && ::inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}

bool Relay::listen() {
  sockaddr_in address;
  if (!parseAddress(o_.listenAddress, o_.listenPort, address)) return false;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  return listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
         ::listen(listener_, 64) == 0;
}

long Relay::drawSegmentsToLoss() {
  if (o_.loss <= 0) return 1L << 60;
  // Segments up to and including the next lost one: a geometric draw.
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double u = std::max(uniform(random_), 1e-12);
  return static_cast<long>(std::floor(std::log(u) / std::log1p(-o_.loss))) + 1;
}

void Relay::accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    auto l = std::make_unique<Link>();
    l->client = fd;
    l->acceptedUs = nowUs();
    l->segmentsToLoss = drawSegmentsToLoss();
    sockaddr_in target;
    parseAddress(o_.targetAddress, o_.targetPort, target);
    l->server = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(l->server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (l->server < 0 ||
        (::connect(l->server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS)) {
      continue;  // the Link closes both
    }
    l->number = ++stats_.connections;
    links_.push_back(std::move(l));
  }
}

// The client's request: held for half a round trip, the first bytes one
// round trip longer for the handshake.
void Relay::readUp(Link& l) {
  char buffer[kReadBlock];
  const ssize_t n = ::recv(l.client, buffer, sizeof buffer, 0);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    l.closed = true;  // the client is gone: nothing more is wanted
    return;
  }
  if (n < 0) return;
  const int64_t now = nowUs();
  Chunk c;
  c.bytes.assign(buffer, static_cast<size_t>(n));
  c.releaseUs = std::max(now, l.acceptedUs + o_.rttUs) + o_.rttUs / 2;
  l.upQueued += c.bytes.size();
  l.up.push_back(std::move(c));
}

// The server's data, as much as the window allows: delivered half a round
// trip later, or later still from a lost segment on.
void Relay::readDown(Link& l) {
  const double room = l.window - l.inFlight;
  if (room < 1) return;
  char buffer[kReadBlock];
  const size_t want = std::min(sizeof buffer, static_cast<size_t>(room));
  const ssize_t n = ::recv(l.server, buffer, want, 0);
  if (n == 0) {
    l.serverEnded = true;
    return;
  }
  if (n < 0) {
    if (errno != EAGAIN && errno != EINTR) l.closed = true;
    return;
  }
  const int64_t now = nowUs();
  stats_.bytesDown += n;
  l.bytesDown += n;
  if (l.firstByteUs == 0) l.firstByteUs = now;
  l.inFlight += static_cast<double>(n);
  const long segments = static_cast<long>(std::ceil(static_cast<double>(n) / kSegment));
  size_t onTime = static_cast<size_t>(n);
  int64_t heldUs = 0;
  if (l.segmentsToLoss <= segments) {
    onTime = static_cast<size_t>((l.segmentsToLoss - 1) * static_cast<long>(kSegment));
    if (l.window >= 4 * kSegment) {
      ++stats_.fastRetransmits;
      heldUs = o_.rttUs;
      l.window = l.threshold = std::max(l.window / 2, 2 * kSegment);
    } else {
      ++stats_.timeouts;
      heldUs = o_.rttUs + kMinimumTimeoutUs;
      l.threshold = std::max(l.window / 2, 2 * kSegment);
      l.window = kSegment;
    }
    // A second loss in the same read counts as part of the same recovery.
    l.segmentsToLoss = std::max(1L, drawSegmentsToLoss() - (segments - l.segmentsToLoss));
  } else {
    l.segmentsToLoss -= segments;
  }
  size_t from = 0;
  for (const auto& [count, hold] : {std::pair<size_t, int64_t>{onTime, 0},
                                    std::pair<size_t, int64_t>{static_cast<size_t>(n) - onTime, heldUs}}) {
    if (count == 0) continue;
    Chunk c;
    c.bytes.assign(buffer + from, count);
    c.releaseUs = std::max(now + o_.rttUs / 2 + hold, l.lastReleaseUs);
    l.lastReleaseUs = c.releaseUs;
    l.down.push_back(std::move(c));
    from += count;
  }
}

// Writes released chunks; a chunk written in full to the client is
// acknowledged half a round trip later.
bool Relay::writeOut(int fd, std::deque<Chunk>& queue, Link& l, bool down) {
  const int64_t now = nowUs();
  while (!queue.empty() && queue.front().releaseUs <= now) {
    Chunk& c = queue.front();
    const ssize_t n = ::send(fd, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    c.sent += static_cast<size_t>(n);
    if (c.sent < c.bytes.size()) return true;
    if (down) {
      l.unacknowledged.push_back({now + o_.rttUs / 2, c.bytes.size()});
    } else {
      l.upQueued -= c.bytes.size();
    }
    queue.pop_front();
  }
  return true;
}

void Relay::acknowledge(Link& l, int64_t now) {
  while (!l.unacknowledged.empty() && l.unacknowledged.front().atUs <= now) {
    const double bytes = static_cast<double>(l.unacknowledged.front().bytes);
    l.unacknowledged.pop_front();
    l.inFlight -= bytes;
    // Slow start below the threshold, one segment per window above it.
    l.window += l.window < l.threshold ? bytes : kSegment * bytes / l.window;
    l.window = std::min(l.window, kMaxWindow);
  }
}

void Relay::service(Link& l, short clientEvents, short serverEvents) {
  if (!l.connected && (serverEvents & (POLLOUT | POLLERR | POLLHUP))) {
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(l.server, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      l.closed = true;
      return;
    }
    l.connected = true;
  }
  if (clientEvents & (POLLIN | POLLHUP | POLLERR)) readUp(l);
  if (l.connected && !l.serverEnded && (serverEvents & (POLLIN | POLLHUP | POLLERR))) readDown(l);
  if (l.connected && !writeOut(l.server, l.up, l, false)) l.closed = true;
  if (!writeOut(l.client, l.down, l, true)) l.closed = true;
  if (l.serverEnded && l.down.empty()) l.closed = true;
}

void Relay::run() {
  const int64_t startUs = nowUs();
  const int64_t deadline = startUs + static_cast<int64_t>(o_.seconds) * 1000000;
  std::vector<pollfd> fds;
  while (!gStop && nowUs() < deadline) {
    int64_t now = nowUs();
    int64_t next = now + 100000;
    fds.assign(1, pollfd{listener_, POLLIN, 0});
    for (auto& lp : links_) {
      Link& l = *lp;
      acknowledge(l, now);
      short c = 0, s = 0;
      if (l.upQueued < kMaxRequestQueue) c |= POLLIN;
      if (!l.down.empty()) {
        if (l.down.front().releaseUs <= now) c |= POLLOUT;
        else next = std::min(next, l.down.front().releaseUs);
      }
      if (!l.connected) s |= POLLOUT;
      if (l.connected && !l.serverEnded && l.window - l.inFlight >= 1) s |= POLLIN;
      if (l.connected && !l.up.empty()) {
        if (l.up.front().releaseUs <= now) s |= POLLOUT;
        else next = std::min(next, l.up.front().releaseUs);
      }
      if (!l.unacknowledged.empty()) next = std::min(next, l.unacknowledged.front().atUs);
      fds.push_back({l.client, c, 0});
      fds.push_back({l.server, s, 0});
    }
    const int timeoutMs = static_cast<int>(std::max<int64_t>(0, (next - now + 999) / 1000));
    if (::poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) accept();
    now = nowUs();
    for (size_t i = 0; i < links_.size() && 1 + 2 * i + 1 < fds.size(); ++i) {
      acknowledge(*links_[i], now);
      service(*links_[i], fds[1 + 2 * i].revents, fds[2 + 2 * i].revents);
    }
    if (o_.verbose) {
      for (const auto& l : links_) {
        if (!l->closed) continue;
        std::fprintf(stderr, "slow_relay: connection %ld opened %.3f s, first byte after %.3f s, %lld bytes in %.3f s\n",
                     l->number, (l->acceptedUs - startUs) / 1e6,
                     l->firstByteUs ? (l->firstByteUs - l->acceptedUs) / 1e6 : -1.0, l->bytesDown,
                     (now - l->acceptedUs) / 1e6);
      }
    }
    std::erase_if(links_, [](const std::unique_ptr<Link>& l) { return l->closed; });
  }
}

bool parseOptions(int argc, char** argv, Options& o) {
  if (argc < 5) return false;
  o.listenAddress = argv[1];
  o.listenPort = std::atoi(argv[2]);
  o.targetAddress = argv[3];
  o.targetPort = std::atoi(argv[4]);
  for (int i = 5; i < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--verbose") {
      o.verbose = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[i + 1];
    if (key == "--rtt-ms") o.rttUs = std::atoll(value) * 1000;
    else if (key == "--loss") o.loss = std::atof(value);
    else if (key == "--seed") o.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    else if (key == "--seconds") o.seconds = std::atoi(value);
    else return false;
  }
  return o.rttUs >= 0 && o.loss >= 0 && o.loss < 1 && o.seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: slow_relay LISTEN_ADDR LISTEN_PORT TARGET_ADDR TARGET_PORT\n"
                 "                  [--rtt-ms 80] [--loss 0.005] [--seed 1] [--seconds 900] [--verbose]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGTERM, onSignal);
  ::signal(SIGINT, onSignal);
  Relay relay(o);
  if (!relay.listen()) {
    std::fprintf(stderr, "slow_relay: cannot listen on %s:%d\n", o.listenAddress.c_str(), o.listenPort);
    return 1;
  }
  std::fprintf(stderr, "slow_relay: %s:%d -> %s:%d, round trip %lld ms, loss %.4f\n", o.listenAddress.c_str(),
               o.listenPort, o.targetAddress.c_str(), o.targetPort, static_cast<long long>(o.rttUs / 1000), o.loss);
  relay.run();
  const Stats& s = relay.stats();
  std::fprintf(stderr, "slow_relay: %ld connections, %lld bytes to clients, %ld fast retransmissions, %ld time-outs\n",
               s.connections, s.bytesDown, s.fastRetransmits, s.timeouts);
  return 0;
}
