/*
 * Serves a split ASF file over MMS commands for tests. splitAsfFile cuts a file into its header,
 * through the Data object's head, and fixed-length packets. Each connection is served on its own
 * listener thread, one command at a time: the server answers the opening sequence, sends the
 * header in pieces and sends packets from a requested number on. Every received command, path,
 * selection and start is appended under mutex_, and the accessors return copies.
 */
#include "tests/support/mms_server.h"

#include <chrono>
#include <memory>
#include <thread>

#include "downlib/asf_header.h"
#include "downlib/mms_command.h"
#include "downlib/mms_packet.h"
#include "tests/support/loopback_socket.h"

namespace testsupport {

using dl::AsfInfo;
using dl::AsfObject;
using dl::MmsMessage;
using dl::MmsPacketReader;
using dl::asfGuid;
using dl::buildMmsCommand;
using dl::parseAsfHeader;
using dl::putLe16;
using dl::putLe32;
using dl::readLe32;

namespace {

// Each receive waits up to this long, and silence that long ends the connection.
constexpr int kWaitMs = 10000;
// ffmpeg's client measures the link before opening the file; real servers
// answer with these.
constexpr uint32_t kTimingTest = 0x18;
constexpr uint32_t kTimingAnswer = 0x15;
// The Data object's head: identifier, size, file id, packet count, reserved.
constexpr size_t kDataHeadSize = 50;

// The 16-bit length counts the 8 head bytes too, so a 100-byte payload gives 108.
std::string dataPacket(uint32_t sequence, uint8_t kind, uint8_t flags, std::string_view payload) {
  std::string p;
  putLe32(p, sequence);
  p += static_cast<char>(kind);
  p += static_cast<char>(flags);
  putLe16(p, static_cast<uint32_t>(8 + payload.size()));
  p.append(payload);
  return p;
}

}  // namespace

std::optional<AsfFile> splitAsfFile(const std::string& bytes) {
  const std::optional<AsfInfo> info = parseAsfHeader(bytes);
  // A zero packet length is refused, since every packet would then be empty.
  if (!info || info->packetLength == 0) return std::nullopt;
  const size_t data = bytes.find(asfGuid(AsfObject::data));
  if (data == std::string::npos || data + kDataHeadSize > bytes.size()) return std::nullopt;
  AsfFile file;
  file.packetLength = info->packetLength;
  file.header = bytes.substr(0, data + kDataHeadSize);
  // The count sits 40 bytes into the Data head. Packet i starts at header size plus i times the
  // packet length, e.g. 5050 + 2 * 3200 = 11450 for i = 2. A packet running past the end rejects
  // the file, and bytes after the last counted packet are ignored.
  const uint32_t count = readLe32(bytes, data + 40);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = file.header.size() + static_cast<size_t>(i) * file.packetLength;
    if (at + file.packetLength > bytes.size()) return std::nullopt;
    file.packets.push_back(bytes.substr(at, file.packetLength));
  }
  return file;
}

// Another suite may hold the fixed port for a moment: the acceptor waits for
// it, a bounded time (600 tries 100 ms apart).
FakeMmsServer::FakeMmsServer(AsfFile file, Options options)
    : file_(std::move(file)), options_(options),
      listener_(kMmsTestPort, [this](platform::TcpSocket& socket) { serve(&socket); }, 600, options_.address) {}

// listener_, the last member, is destroyed first, stopping and joining every serving thread while
// the recorded vectors still exist.
FakeMmsServer::~FakeMmsServer() = default;

std::vector<int> FakeMmsServer::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

int FakeMmsServer::count(int command) {
  int n = 0;
  for (int c : commands()) n += c == command ? 1 : 0;
  return n;
}

std::vector<uint32_t> FakeMmsServer::starts() {
  std::lock_guard<std::mutex> lock(mutex_);
  return starts_;
}

std::vector<std::string> FakeMmsServer::paths() {
  std::lock_guard<std::mutex> lock(mutex_);
  return paths_;
}

std::vector<FakeMmsServer::Selection> FakeMmsServer::selections() {
  std::lock_guard<std::mutex> lock(mutex_);
  return selections_;
}

void FakeMmsServer::serve(platform::TcpSocket* socket) {
  const platform::StopCheck stop = listener_.stopCheck();
  uint32_t sequence = 0;
  // Command replies carry a sequence that rises by one per reply on this connection; data packets
  // carry their own numbers.
  auto send = [&](uint32_t command, uint32_t arg1, const std::string& body) {
    return sendAll(*socket, buildMmsCommand(command, arg1, 0, body, sequence++));
  };
  std::string inbox;
  for (;;) {
    // A fresh reader parses each message, with bytes left over from the last one fed first. A
    // closed, silent, stopped or failing receive ends the connection, as does a message that is
    // not a command.
    MmsPacketReader reader;
    inbox.erase(0, reader.feed(inbox));
    while (reader.state() == MmsPacketReader::State::needMore) {
      char buffer[4096];
      const int n = receiveWithin(*socket, buffer, sizeof buffer, kWaitMs, stop);
      if (n <= 0) return;
      inbox.append(buffer, static_cast<size_t>(n));
      inbox.erase(0, reader.feed(inbox));
    }
    if (reader.state() != MmsPacketReader::State::done || !reader.message().isCommand) return;
    const MmsMessage& m = reader.message();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(m.command);
    }
    bool ok = true;
    switch (m.command) {
      case dl::kMmsConnect:
        ok = send(dl::kMmsConnect, 0, std::string(40, '\0'));
        break;
      case kTimingTest:  // ffmpeg's client
        ok = send(kTimingAnswer, 0, std::string(24, '\0'));
        break;
      case dl::kMmsTransport:
        ok = send(dl::kMmsTransport, 0, std::string(8, '\0'));
        break;
      case dl::kMmsOpenFile: {
        std::string path;
        // Reads from body offset 8, keeping the first byte of each two-byte unit, until a unit of
        // two zero bytes or the body's end.
        for (size_t i = 8; i + 1 < m.body.size() && (m.body[i] != '\0' || m.body[i + 1] != '\0'); i += 2) {
          path += m.body[i];
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          paths_.push_back(path);
        }
        std::string details(64, '\0');
        std::string fields;
        putLe32(fields, file_.packetLength);
        putLe32(fields, static_cast<uint32_t>(file_.packets.size()));
        putLe32(fields, 0);
        putLe32(fields, options_.bandwidth);
        putLe32(fields, static_cast<uint32_t>(file_.header.size()));
        // The five 32-bit fields fill bytes 44 to 63 of the 64 zero bytes, and 16 more zeros
        // follow, 80 bytes in all.
        details.replace(44, fields.size(), fields);
        details += std::string(16, '\0');
        ok = send(dl::kMmsFileOpened, 0, details);
        break;
      }
      case dl::kMmsRequestHeader: {
        ok = send(dl::kMmsHeaderAccepted, 0, std::string(8, '\0'));
        const size_t pieces = std::max<size_t>(1, options_.headerPieces);
        // Pieces are equal, rounding up, so a 1000-byte header in 3 pieces goes as 334, 334 and
        // 332 bytes. The first piece is flagged 0x04, the last 0x08, a lone piece 0x0C, and the
        // others 0. Each piece's sequence is its index.
        const size_t each = (file_.header.size() + pieces - 1) / pieces;
        for (size_t i = 0; ok && i < pieces; ++i) {
          const uint8_t flags = pieces == 1 ? 0x0C : i == 0 ? 0x04 : i + 1 == pieces ? 0x08 : 0x00;
          const std::string_view piece = std::string_view(file_.header).substr(i * each, each);
          ok = sendAll(*socket, dataPacket(static_cast<uint32_t>(i), dl::kMmsHeaderPacket, flags, piece));
        }
        break;
      }
      case dl::kMmsSelectStreams:
        {
          std::lock_guard<std::mutex> lock(mutex_);
          selections_.push_back({m.arg1, m.arg2, m.body});
        }
        ok = send(dl::kMmsStreamsSelected, 0, std::string(8, '\0'));
        break;
      case dl::kMmsStartPackets: {  // packets from a number on
        // The first packet number comes from body offset 12, with 0xFFFFFFFF treated as 0. The id
        // put in each packet is body byte 20, or 4 for a shorter body.
        uint32_t from = readLe32(m.body, 12);
        if (from == 0xFFFFFFFF) from = 0;
        const uint8_t id = static_cast<uint8_t>(m.body.size() > 20 ? m.body[20] : 4);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          starts_.push_back(from);
        }
        ok = send(dl::kMmsPacketsFollow, 0, std::string(8, '\0'));
        for (uint32_t i = from; ok && i < file_.packets.size() && !listener_.stopRequested(); ++i) {
          // A skipped packet skips the delay too, so the next one follows at once; a stop request
          // ends the loop early.
          if (static_cast<int>(i) == options_.skipPacket) continue;
          if (static_cast<int>(i) == options_.keepAliveBeforePacket) ok = send(dl::kMmsKeepAlive, 0, {});
          std::string_view payload = file_.packets[i];
          if (options_.trimPackets) {
            while (!payload.empty() && payload.back() == '\0') payload.remove_suffix(1);
          }
          if (ok) ok = sendAll(*socket, dataPacket(i, id, 0, payload));
          if (options_.packetDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.packetDelayMs));
        }
        // End of stream is sent whenever every send succeeded, including after a stop request cut
        // the packets short.
        if (ok) ok = send(dl::kMmsEndOfStream, 0, {});
        break;
      }
      default:  // keep-alive answers and whatever else: no answer
        break;
    }
    if (!ok) return;
  }
}

}  // namespace testsupport
