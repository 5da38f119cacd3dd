// The MMS transport (mms:// and mmst://, always port 1755): every connection
// runs its own MMS session, asks for the packets from its position on and
// hands out the ASF header (first connection only) and the packets, each
// padded to the packet length, so that the file is the header followed by
// every packet at a fixed place.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>

#include "downlib/asf_header.h"
#include "downlib/connect.h"
#include "downlib/log_text.h"
#include "downlib/mms_command.h"
#include "downlib/mms_packet.h"
#include "downlib/mms_segments.h"
#include "downlib/naming.h"
#include "downlib/schemes.h"
#include "downlib/transport.h"
#include "platform/socket.h"
#include "text/ascii.h"

namespace dl {

namespace {

// The port of every MMS connection: the scheme's, whatever the address says.
// Set as the program starts, not as a constant: with UBSan's null checks GCC
// cannot evaluate a member read through the table's look-up at compile time.
const int kMmsPort = schemeOf(Protocol::mms).defaultPort;
constexpr int64_t kDefaultBandwidth = 524300;  // bits per second, until the server says
constexpr size_t kMaxAsfHeader = 16 << 20;
constexpr int64_t kMaxPacketLength = 0xFFFF - 8;
constexpr size_t kReceiveChunk = 65536;
// The read result that means nothing could be read ("读MMS数据错误").
constexpr int kMmsReadFailed = -21;

class MmsSession : public ProtocolSession {
 public:
  explicit MmsSession(const TaskParam& param) : proxyToNote_(!param.proxy.empty()), url_(param.url) {}

  int plannedConnections(int64_t, int requested) const override { return mmsSegmentCount(layout(), requested); }
  std::vector<Segment> planSegments(int64_t, int count) const override { return planMmsSegments(layout(), count); }
  int chooseSegment(std::vector<Segment>& table, int owner) const override {
    return chooseMmsSegment(table, owner, layout());
  }
  // Segments hold whole packets: a finished connection takes only idle ones.
  bool splitsAnywhere() const override { return false; }
  std::unique_ptr<Transport> newTransport(ConnectionContext& context) override;

  const std::string& url() const { return url_; }
  // The task names a proxy, which MMS does not use: said once in the log.
  std::atomic<bool> proxyToNote_;
  MmsLayout layout() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return layout_;
  }
  void setLayout(const MmsLayout& layout) {
    std::lock_guard<std::mutex> lock(mutex_);
    layout_ = layout;
  }

 private:
  const std::string url_;
  mutable std::mutex mutex_;
  MmsLayout layout_;
};

class MmsTransport : public Transport {
 public:
  MmsTransport(MmsSession& session, ConnectionContext& context)
      : session_(session), context_(context), stop_([this] { return context_.stopRequested(); }) {}

  OpenResult openFirst(FirstOpen& out) override;
  OpenResult openAt(int64_t position, std::string& body) override;
  int receive(char* buffer, int size) override;
  void finish(bool) override { socket_.close(); }

 private:
  const TaskParam& params() const { return context_.params(); }
  void log(int level, std::string text) { context_.log(level, std::move(text)); }

  // Opens a session that asks for packets from `packet` on (-1: the first
  // connection, from the start).
  OpenResult open(int64_t packet);
  bool send(uint32_t command, uint32_t arg1, uint32_t arg2, const std::string& body);
  // The next message: 0 or a negative socket-layer code.
  int readMessage(MmsMessage& out);
  // The next command other than a keep-alive, which is answered: its
  // number, 0 when something else came or nothing could be read.
  int readAnswer();
  bool readAsfHeader();
  bool chooseStreams();
  // Gets the next packet into packet_: 1 media data, 0 nothing to hand out,
  // -1 failure.
  int nextPacket();

  MmsSession& session_;
  ConnectionContext& context_;
  platform::StopCheck stop_;
  platform::TcpSocket socket_;
  uint32_t sequence_ = 0;
  std::string inbox_;  // received, not yet read as a message

  MmsLayout layout_;
  int64_t bandwidth_ = kDefaultBandwidth;
  std::string header_;  // the ASF header as received
  AsfInfo info_;

  std::string out_;            // bytes ready to hand out (header or the current packet)
  size_t outAt_ = 0;
  int64_t skip_ = 0;           // bytes before the position asked for
  int64_t nextPacket_ = 0;     // the packet number whose bytes come next
  int64_t zeroBytes_ = 0;      // packets the server skipped, handed out as zeros
  bool ended_ = false;
};

std::unique_ptr<Transport> MmsSession::newTransport(ConnectionContext& context) {
  return std::make_unique<MmsTransport>(*this, context);
}

bool MmsTransport::send(uint32_t command, uint32_t arg1, uint32_t arg2, const std::string& body) {
  const std::string bytes = buildMmsCommand(command, arg1, arg2, body, sequence_++);
  return socket_.send(bytes, params().sendTimeout) == static_cast<int>(bytes.size());
}

int MmsTransport::readMessage(MmsMessage& out) {
  MmsPacketReader reader;
  for (;;) {
    const size_t taken = reader.feed(inbox_);
    inbox_.erase(0, taken);
    if (reader.state() == MmsPacketReader::State::done) {
      out = reader.message();
      return 0;
    }
    if (reader.state() == MmsPacketReader::State::bad) return kMmsReadFailed;
    char chunk[kReceiveChunk];
    const int n = socket_.receive(chunk, sizeof chunk, params().receiveTimeout, stop_);
    if (n <= 0) return n;
    inbox_.append(chunk, static_cast<size_t>(n));
  }
}

int MmsTransport::readAnswer() {
  for (;;) {
    MmsMessage m;
    if (readMessage(m) != 0 || !m.isCommand) return 0;
    if (m.command != kMmsKeepAlive) return m.command;
    if (!send(kMmsKeepAlive, 0, 0, {})) return 0;
  }
}

bool MmsTransport::readAsfHeader() {
  header_.clear();
  for (;;) {
    MmsMessage m;
    if (readMessage(m) != 0) return false;
    if (m.isCommand) {
      if (m.command == kMmsKeepAlive && !send(kMmsKeepAlive, 0, 0, {})) return false;
      continue;
    }
    if (header_.size() + m.body.size() > kMaxAsfHeader) return false;
    header_ += m.body;
    if (m.flags == 8 || m.flags == 12) return true;
  }
}

bool MmsTransport::chooseStreams() {
  const std::optional<AsfInfo> info = parseAsfHeader(header_);
  if (!info) {
    log(3, std::string(errorText(kMmsReadFailed)));
    return false;
  }
  info_ = *info;
  const AsfStreamChoice choice = chooseAsfStreams(info_, bandwidth_);
  const AsfStreamSelection selection = asfStreamSelection(info_, choice);
  clearUnchosenBitrates(header_, info_, choice);
  if (!send(kMmsSelectStreams, selection.count, selection.secondArgument, selection.body)) return false;
  readAnswer();
  return true;
}

OpenResult MmsTransport::open(int64_t packet) {
  inbox_.clear();
  sequence_ = 0;
  const std::optional<MmsAddress> address = splitMmsAddress(session_.url());
  if (!address) {
    log(3, "错误的url");
    return OpenResult::retry;
  }
  const Scheme* const scheme = schemeNamed(address->scheme);
  if (!scheme || scheme->protocol != Protocol::mms) {
    log(3, "不支持的协议");
    return OpenResult::retry;
  }
  if (session_.proxyToNote_.exchange(false)) log(1, "代理服务器只用于 HTTP, MMS 直接连接服务器");
  // Every opening resolves the host anew.
  ResolvedHost resolved;
  const OpenResult connected =
      connectStep({kMmsConnectTexts, address->host, kMmsPort}, resolved, socket_, context_, stop_);
  if (connected != OpenResult::ok) return connected;

  log(1, "发送初始化连接消息");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const uint32_t seed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
  if (!send(kMmsConnect, 0xF0F0F0F0, 0x0004000B, mmsConnectBody(mmsClientId(seed), address->host))) {
    log(3, "初始化连接失败");
    return OpenResult::retry;
  }
  int answer = readAnswer();
  if (answer != kMmsConnect) {
    log(3, format("收到预想不到的命令%s", std::to_string(answer).c_str()));
    return OpenResult::retry;
  }
  log(2, "初始化成功");

  log(1, "创建会话");
  if (!send(kMmsTransport, 0, 0, mmsTransportBody())) {
    log(3, "创建会话失败");
    return OpenResult::retry;
  }
  answer = readAnswer();
  if (answer == kMmsTransportRefused) {
    log(3, "收到返回命令03,协议失败");
    return OpenResult::retry;
  }
  if (answer != kMmsTransport) {
    log(3, format("收到预想不到的命令%s", std::to_string(answer).c_str()));
    return OpenResult::retry;
  }
  log(2, "创建会话成功");

  log(3, format("请求媒体文件 %s", address->path.c_str()));
  if (!send(kMmsOpenFile, 1, 0xFFFFFFFF, mmsOpenFileBody(address->path))) {
    log(3, "请求媒体文件失败");
    return OpenResult::retry;
  }
  MmsMessage opened;
  answer = 0;
  while (readMessage(opened) == 0 && opened.isCommand) {
    if (opened.command != kMmsKeepAlive) {
      answer = opened.command;
      break;
    }
    if (!send(kMmsKeepAlive, 0, 0, {})) break;
  }
  if (answer == kMmsFileNeedsAuth) {
    log(2, "收到命令26, 暂时不支持此命令");
    return OpenResult::retry;
  }
  if (answer == kMmsFileNeedsLicense) {
    log(2, "收到命令34(0x22), 暂时不支持此命令");
    return OpenResult::retry;
  }
  if (answer != kMmsFileOpened || opened.body.size() < 64) {
    log(3, format("收到预想不到的命令 %d", answer));
    return OpenResult::retry;
  }
  const std::string_view details = opened.body;
  layout_.packetLength = readLe32(details, 44);
  layout_.packetCount = readLe32(details, 48);
  bandwidth_ = readLe32(details, 56);
  layout_.headerLength = readLe32(details, 60);
  log(2, "请求媒体文件成功");
  log(2, format("文件长度 %lld 字节，头长度 %d 字节；数据包长度 %d 字节；总共 %d 个数据包",
                static_cast<long long>(layout_.total()), static_cast<int>(layout_.headerLength),
                static_cast<int>(layout_.packetLength), static_cast<int>(layout_.packetCount)));
  if (layout_.packetLength < 1 || layout_.packetLength > kMaxPacketLength ||
      layout_.headerLength > static_cast<int64_t>(kMaxAsfHeader)) {
    log(3, std::string(errorText(kMmsReadFailed)));
    return OpenResult::retry;
  }

  log(3, "请求媒体头");
  if (!send(kMmsRequestHeader, 1, 0, mmsHeaderRequestBody())) {
    log(3, "请求媒体头失败");
    return OpenResult::retry;
  }
  answer = readAnswer();
  if (answer != kMmsHeaderAccepted) {
    log(3, format("收到预想不到的命令%s", std::to_string(answer).c_str()));
    return OpenResult::retry;
  }
  log(2, "请求媒体头成功");
  if (!readAsfHeader()) return OpenResult::retry;
  log(2, "开始解析ASF文件头");
  if (!chooseStreams()) return OpenResult::retry;

  log(3, format("请求 %d 及以后的数据包", static_cast<int>(packet < 0 ? 0 : packet)));
  if (!send(kMmsStartPackets, 1, 0x0001FFFF, mmsStartPacketsBody(packet < 0 ? 0 : packet))) {
    log(3, "请求数据包失败");
    return OpenResult::retry;
  }
  nextPacket_ = packet < 0 ? 0 : packet;
  zeroBytes_ = 0;
  ended_ = false;
  out_.clear();
  outAt_ = 0;
  return OpenResult::ok;
}

OpenResult MmsTransport::openFirst(FirstOpen& out) {
  const OpenResult r = open(-1);
  if (r != OpenResult::ok) return r;
  session_.setLayout(layout_);
  // The header goes out first, at exactly the length the server announced,
  // so that every packet lands at its place.
  out_ = header_;
  out_.resize(static_cast<size_t>(layout_.headerLength), '\0');
  skip_ = 0;
  out.totalSize = layout_.total();
  out.targetName = nameFromTarget(splitMmsAddress(session_.url())->path);
  return OpenResult::ok;
}

OpenResult MmsTransport::openAt(int64_t position, std::string&) {
  const MmsLayout known = session_.layout();
  if (known.packetLength <= 0) return OpenResult::fail;  // the first connection never opened
  const int64_t inData = position - known.headerLength;
  const OpenResult r = open(inData < 0 ? 0 : inData / known.packetLength);
  if (r != OpenResult::ok) return r;
  if (layout_.headerLength != known.headerLength || layout_.packetLength != known.packetLength ||
      layout_.packetCount != known.packetCount) {
    log(3, std::string(errorText(kMmsReadFailed)));
    return OpenResult::fail;
  }
  if (inData < 0) {
    out_ = header_;
    out_.resize(static_cast<size_t>(layout_.headerLength), '\0');
    skip_ = position;
  } else {
    skip_ = inData % layout_.packetLength;
  }
  return OpenResult::ok;
}

int MmsTransport::nextPacket() {
  MmsMessage m;
  const int read = readMessage(m);
  if (read != 0) return -1;
  if (m.isCommand) {
    if (m.command == kMmsKeepAlive) {
      log(2, "收到命令27");
      if (!send(kMmsKeepAlive, 0, 0, {})) {
        log(1, "发送命令27");
        return -1;
      }
    } else if (m.command == kMmsEndOfStream && m.arg1 == 0) {
      ended_ = true;
    } else if (m.command == kMmsNewHeader) {
      if (!readAsfHeader() || !chooseStreams()) return -1;
      if (!send(kMmsStartPackets, 1, 0x0001FFFF, mmsStartPacketsBody(-1))) return -1;
    }
    return 0;
  }
  if (m.kind == kMmsHeaderPacket) return 0;
  if (static_cast<int64_t>(m.body.size()) > layout_.packetLength) return -1;
  // A packet already handed out is not handed out again; packets the
  // server skipped stay zero, so that every packet keeps its place.
  if (m.sequence < nextPacket_) return 0;
  if (m.sequence >= layout_.packetCount) return -1;
  zeroBytes_ = (m.sequence - nextPacket_) * layout_.packetLength;
  if (zeroBytes_ > 0) {
    // They keep their places as zeros, but the file is not whole.
    context_.refuseCompletion(format("服务器跳过了第%lld至%lld个数据包, 文件不完整",
                                     static_cast<long long>(nextPacket_), static_cast<long long>(m.sequence - 1)));
  }
  out_ = std::move(m.body);
  out_.resize(static_cast<size_t>(layout_.packetLength), '\0');
  outAt_ = 0;
  nextPacket_ = static_cast<int64_t>(m.sequence) + 1;
  return 1;
}

int MmsTransport::receive(char* buffer, int size) {
  int copied = 0;
  // Keep-alives and other messages without data, each within the receive
  // time-out, must not hold the connection for ever: data must come within
  // one time-out.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(params().receiveTimeout);
  while (copied < size) {
    if (context_.stopRequested()) return copied > 0 ? copied : platform::kSocketStopped;
    if (copied == 0 && std::chrono::steady_clock::now() > deadline) return platform::kSocketReceiveTimedOut;
    if (zeroBytes_ > 0) {
      const int64_t dropped = std::min(skip_, zeroBytes_);
      zeroBytes_ -= dropped;
      skip_ -= dropped;
      const int64_t zeros = std::min<int64_t>(zeroBytes_, size - copied);
      std::memset(buffer + copied, 0, static_cast<size_t>(zeros));
      copied += static_cast<int>(zeros);
      zeroBytes_ -= zeros;
      continue;
    }
    if (outAt_ < out_.size()) {
      if (skip_ > 0) {
        const int64_t dropped = std::min<int64_t>(skip_, static_cast<int64_t>(out_.size() - outAt_));
        outAt_ += static_cast<size_t>(dropped);
        skip_ -= dropped;
        continue;
      }
      const size_t n = std::min(out_.size() - outAt_, static_cast<size_t>(size - copied));
      std::memcpy(buffer + copied, out_.data() + outAt_, n);
      outAt_ += n;
      copied += static_cast<int>(n);
      continue;
    }
    if (ended_) break;
    const int got = nextPacket();
    if (got < 0) break;
  }
  return copied > 0 ? copied : kMmsReadFailed;
}

}  // namespace

std::unique_ptr<ProtocolSession> makeMmsSession(const TaskParam& param, const UrlParts&) {
  return std::make_unique<MmsSession>(param);
}

}  // namespace dl
