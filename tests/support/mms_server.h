#pragma once
// A fake MMS server on 127.0.0.1:1755 (MMS over TCP has no other port) for
// the engine's suites. It serves one ASF file, given as its header and its
// data packets, speaks the opening sequence that clients use, and can put a
// keep-alive in the middle of the data or send packets without their
// trailing zeros. It records the commands it got.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "tests/support/loopback_listener.h"

namespace testsupport {

// An ASF file taken apart as an MMS server sends it: the header (the Data
// object's 50-byte head included) and the fixed-length packets after it.
struct AsfFile {
  std::string header;
  std::vector<std::string> packets;
  uint32_t packetLength = 0;
};
// nullopt when `bytes` is not an ASF file with a Data object.
std::optional<AsfFile> splitAsfFile(const std::string& bytes);

inline constexpr int kMmsTestPort = 1755;

class FakeMmsServer {
 public:
  struct Options {
    int keepAliveBeforePacket = -1;  // send a keep-alive before this packet
    bool trimPackets = false;        // send packets without their trailing zero bytes
    uint32_t bandwidth = 1000000;    // in the file details
    size_t headerPieces = 2;         // header packets the header is sent in
    int packetDelayMs = 0;           // pause after each packet
    int skipPacket = -1;             // never send this packet (the next one follows at once)
    std::string address = "127.0.0.1";  // the loopback address listened on ("::1": IPv6)
  };

  FakeMmsServer(AsfFile file, Options options);
  ~FakeMmsServer();

  bool listening() const { return listener_.listening(); }
  // Command numbers received, in order, from all connections.
  std::vector<int> commands();
  int count(int command);
  // The packet numbers that 0x07 commands asked for.
  std::vector<uint32_t> starts();
  // The text paths that 0x05 commands asked for.
  std::vector<std::string> paths();
  // The stream selections (0x33): the arguments and the body.
  struct Selection {
    uint32_t arg1, arg2;
    std::string body;
  };
  std::vector<Selection> selections();

 private:
  void serve(platform::TcpSocket* socket);

  const AsfFile file_;
  const Options options_;
  std::mutex mutex_;
  std::vector<int> commands_;
  std::vector<uint32_t> starts_;
  std::vector<std::string> paths_;
  std::vector<Selection> selections_;
  LoopbackListener listener_;  // last: its threads use the members above
};

}  // namespace testsupport
