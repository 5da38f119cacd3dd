// slow_link: a packet-level link emulator between two network namespaces,
// for bench/slow_network.sh (the kernel here has no netem qdisc).
//
//   slow_link SERVER_NETNS SERVER_TUN CLIENT_NETNS CLIENT_TUN
//             [--rtt-ms 80] [--loss 0.005] [--loss-up 0] [--limit 1000]
//             [--seed 1] [--seconds 900] [--verbose]
//
// It makes one TUN device (IFF_TUN | IFF_NO_PI) in each named namespace
// (/var/run/netns/NAME, as `ip netns add` makes them) and forwards every IP
// packet that one side's kernel routes into its device out of the other
// side's device, so both ends run the kernel's own TCP and nothing is relayed
// by connection. The devices belong to this process: they go when it ends.
// Once both exist it prints "slow_link: ready" on standard error; the caller
// then gives them addresses (point-to-point) and brings them up.
//
// The link, in each direction (a netem qdisc's behaviour):
// - every packet is held for half the round trip, first in, first out;
// - at most --limit packets (1000, netem's default) are held per direction;
//   a packet arriving at a full queue is dropped (tail drop);
// - loss: each packet from the server's side to the client's (the data of a
//   download) is dropped with probability --loss; each packet the other way
//   (requests, acknowledgements, SYNs) with --loss-up, 0 by default. This is
//   what `tc qdisc add dev SERVER_SIDE root netem delay .. loss P` gives:
//   loss on the data direction only, so that the figure P is the data's
//   loss rate and a lost SYN or request (a whole retransmission time-out of
//   a second) is not left to chance across a handful of runs. --loss-up
//   adds it when wanted. Losses are drawn from one seeded generator per
//   direction.
// A rate limit is not imitated here: the script can put a tc qdisc (htb or
// tbf) on a device.
//
// The counters: with --verbose, a line for each TCP connection when it ends
// (both FINs or a RST seen) or when the program ends:
//   slow_link: connection PORT opened T s, first byte after F s, BYTES bytes
//   in D s, L lost
// (T since start, F and D since the client's SYN, BYTES the TCP payload
// towards the client, retransmissions included, L the data-direction packets
// dropped, by loss or at the queue limit). At the end a summary of packets, drops, the deepest queue and the
// program's CPU time, which shows how far the emulator is from being the
// bottleneck.
#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kMaxPacket = 65536;   // a TUN read returns one whole packet
constexpr int kReadBurst = 64;         // packets read from one device per turn

struct Options {
  std::string serverNetns, serverTun, clientNetns, clientTun;
  int64_t rttUs = 80000;
  double loss = 0.005, lossUp = 0;
  size_t limit = 1000;
  unsigned seed = 1;
  int seconds = 900;
  bool verbose = false;
};

int64_t nowUs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

// Opens /dev/net/tun inside the namespace NETNS (a TUN device belongs to the
// namespace its file was opened in) and makes the device NAME; -1 on failure.
int openTunIn(const std::string& netns, const std::string& name) {
  const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/var/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
  int fd = -1;
  if (home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0) {
    fd = ::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::snprintf(request.ifr_name, IFNAMSIZ, "%s", name.c_str());
    if (fd >= 0 && ::ioctl(fd, TUNSETIFF, &request) != 0) {
      std::fprintf(stderr, "slow_link: TUNSETIFF %s: %s\n", name.c_str(), std::strerror(errno));
      ::close(fd);
      fd = -1;
    }
    if (::setns(home, CLONE_NEWNET) != 0) {
      std::fprintf(stderr, "slow_link: cannot return to the first namespace: %s\n", std::strerror(errno));
      std::exit(1);
    }
  } else {
    std::fprintf(stderr, "slow_link: cannot enter namespace %s: %s\n", netns.c_str(), std::strerror(errno));
  }
  if (home >= 0) ::close(home);
  if (target >= 0) ::close(target);
  return fd;
}

struct Held {
  int64_t dueUs;
  std::vector<uint8_t> bytes;
};

// One direction of the link: the packets held until their time.
struct Direction {
  const char* name;
  int from = -1, to = -1;
  double loss = 0;
  std::mt19937_64 random;
  std::deque<Held> queue;
  long long packets = 0, bytes = 0, lost = 0, overflowed = 0, refused = 0;
  size_t deepest = 0;
};

// What the counters keep of one TCP connection, keyed by the client's port.
struct Flow {
  int64_t openedUs = 0, firstDataUs = 0, lastUs = 0;
  long long bytes = 0, lost = 0;
  bool finFromClient = false, finFromServer = false;
};

// The TCP fields the counters need, from an IPv4 packet; false for others.
struct TcpView {
  uint16_t sourcePort = 0, destinationPort = 0;
  uint8_t flags = 0;
  size_t payload = 0;
};
constexpr uint8_t kFin = 0x01, kSyn = 0x02, kRst = 0x04, kAck = 0x10;

bool readTcp(const uint8_t* p, size_t n, TcpView& v) {
  if (n < 20 || (p[0] >> 4) != 4 || p[9] != 6) return false;
  const size_t ipHeader = (p[0] & 0x0f) * 4u;
  const size_t total = (static_cast<size_t>(p[2]) << 8) | p[3];
  if (ipHeader < 20 || total > n || total < ipHeader + 20) return false;
  const uint8_t* t = p + ipHeader;
  const size_t tcpHeader = (t[12] >> 4) * 4u;
  if (tcpHeader < 20 || ipHeader + tcpHeader > total) return false;
  v.sourcePort = static_cast<uint16_t>((t[0] << 8) | t[1]);
  v.destinationPort = static_cast<uint16_t>((t[2] << 8) | t[3]);
  v.flags = t[13];
  v.payload = total - ipHeader - tcpHeader;
  return true;
}

class Link {
 public:
  Link(const Options& o, int serverFd, int clientFd) : o_(o), startUs_(nowUs()) {
    down_ = {"down", serverFd, clientFd, o.loss, std::mt19937_64(o.seed)};
    up_ = {"up", clientFd, serverFd, o.lossUp, std::mt19937_64(o.seed + 1)};
  }

  void run() {
    const int64_t deadline = startUs_ + static_cast<int64_t>(o_.seconds) * 1000000;
    std::vector<uint8_t> buffer(kMaxPacket);
    while (!stopRequested && nowUs() < deadline) {
      pollfd fds[2] = {{down_.from, POLLIN, 0}, {up_.from, POLLIN, 0}};
      timespec wait{0, 100 * 1000000};  // wakes for the stop flag and the deadline
      int64_t next = -1;
      for (const Direction* d : {&down_, &up_})
        if (!d->queue.empty() && (next < 0 || d->queue.front().dueUs < next)) next = d->queue.front().dueUs;
      if (next >= 0) {
        const int64_t left = std::max<int64_t>(0, next - nowUs());
        if (left < 100000) wait = {0, static_cast<long>(left * 1000)};
      }
      if (::ppoll(fds, 2, &wait, nullptr) < 0 && errno != EINTR) break;
      if (fds[0].revents & POLLIN) receive(down_, buffer);
      if (fds[1].revents & POLLIN) receive(up_, buffer);
      deliver(down_);
      deliver(up_);
    }
  }

  void finish() {
    for (auto& entry : flows_) report(entry.first, entry.second);
    flows_.clear();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    for (const Direction* d : {&down_, &up_})
      std::fprintf(stderr,
                   "slow_link: %s: %lld packets, %lld bytes, %lld lost, %lld over the queue limit, "
                   "%lld refused by the device, deepest queue %zu\n",
                   d->name, d->packets, d->bytes, d->lost, d->overflowed, d->refused, d->deepest);
    std::fprintf(stderr, "slow_link: %.3f s CPU in %.3f s\n", cpu, (nowUs() - startUs_) / 1e6);
  }

 private:
  void receive(Direction& d, std::vector<uint8_t>& buffer) {
    for (int i = 0; i < kReadBurst; ++i) {
      const ssize_t n = ::read(d.from, buffer.data(), buffer.size());
      if (n <= 0) return;
      const int64_t now = nowUs();
      ++d.packets;
      d.bytes += n;
      const bool lost = d.loss > 0 && std::bernoulli_distribution(d.loss)(d.random);
      const bool overflowed = !lost && d.queue.size() >= o_.limit;
      count(d, buffer.data(), static_cast<size_t>(n), now, lost || overflowed);
      if (lost || overflowed) {
        ++(lost ? d.lost : d.overflowed);
        continue;
      }
      d.queue.push_back({now + o_.rttUs / 2, std::vector<uint8_t>(buffer.data(), buffer.data() + n)});
      if (d.queue.size() > d.deepest) d.deepest = d.queue.size();
    }
  }

  void deliver(Direction& d) {
    const int64_t now = nowUs();
    while (!d.queue.empty() && d.queue.front().dueUs <= now) {
      const std::vector<uint8_t>& bytes = d.queue.front().bytes;
      // A TUN write hands the packet to the kernel at once; a refusal (no
      // memory) is a drop, as on a real link.
      if (::write(d.to, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ++d.refused;
      d.queue.pop_front();
    }
  }

  void count(const Direction& d, const uint8_t* p, size_t n, int64_t now, bool dropped) {
    TcpView v;
    if (!readTcp(p, n, v)) return;
    const bool down = &d == &down_;
    const uint16_t port = down ? v.destinationPort : v.sourcePort;
    if (!down && (v.flags & kSyn) && !(v.flags & kAck) && !flows_.count(port)) flows_[port].openedUs = now;
    auto it = flows_.find(port);
    if (it == flows_.end()) return;
    Flow& f = it->second;
    f.lastUs = now;
    if (down) {
      if (dropped) ++f.lost;
      if (v.payload > 0 && f.firstDataUs == 0) f.firstDataUs = now;
      f.bytes += static_cast<long long>(v.payload);
    }
    if (v.flags & kFin) (down ? f.finFromServer : f.finFromClient) = true;
    if ((v.flags & kRst) || (f.finFromClient && f.finFromServer)) {
      report(port, f);
      flows_.erase(it);
    }
  }

  void report(uint16_t port, const Flow& f) const {
    if (!o_.verbose) return;
    std::fprintf(stderr, "slow_link: connection %u opened %.3f s, first byte after %.3f s, %lld bytes in %.3f s, %lld lost\n",
                 port, (f.openedUs - startUs_) / 1e6, f.firstDataUs ? (f.firstDataUs - f.openedUs) / 1e6 : 0.0,
                 f.bytes, (f.lastUs - f.openedUs) / 1e6, f.lost);
  }

  Options o_;
  int64_t startUs_;
  Direction down_, up_;
  std::unordered_map<uint16_t, Flow> flows_;
};

bool parseOptions(int argc, char** argv, Options& o) {
  if (argc < 5) return false;
  o.serverNetns = argv[1];
  o.serverTun = argv[2];
  o.clientNetns = argv[3];
  o.clientTun = argv[4];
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
    else if (key == "--loss-up") o.lossUp = std::atof(value);
    else if (key == "--limit") o.limit = std::strtoul(value, nullptr, 10);
    else if (key == "--seed") o.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    else if (key == "--seconds") o.seconds = std::atoi(value);
    else return false;
  }
  return o.rttUs >= 0 && o.loss >= 0 && o.loss < 1 && o.lossUp >= 0 && o.lossUp < 1 && o.limit > 0 &&
         o.seconds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: slow_link SERVER_NETNS SERVER_TUN CLIENT_NETNS CLIENT_TUN\n"
                 "                 [--rtt-ms 80] [--loss 0.005] [--loss-up 0] [--limit 1000]\n"
                 "                 [--seed 1] [--seconds 900] [--verbose]\n");
    return 2;
  }
  ::signal(SIGTERM, onSignal);
  ::signal(SIGINT, onSignal);
  const int serverFd = openTunIn(o.serverNetns, o.serverTun);
  const int clientFd = serverFd < 0 ? -1 : openTunIn(o.clientNetns, o.clientTun);
  if (clientFd < 0) return 1;
  std::fprintf(stderr, "slow_link: %s/%s <-> %s/%s, round trip %lld ms, loss %.4f down, %.4f up, limit %zu\n",
               o.serverNetns.c_str(), o.serverTun.c_str(), o.clientNetns.c_str(), o.clientTun.c_str(),
               static_cast<long long>(o.rttUs / 1000), o.loss, o.lossUp, o.limit);
  std::fprintf(stderr, "slow_link: ready\n");
  Link link(o, serverFd, clientFd);
  link.run();
  link.finish();
  ::close(serverFd);
  ::close(clientFd);
  return 0;
}
