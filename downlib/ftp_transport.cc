// The FTP transport: the control connection, login, the resume test, the
// size, the data connection (passive first; once passive fails, the whole
// task works in active mode) and the retrieval from a position.
//
// The data connection always goes to the address of the control
// connection's peer, with only the port taken from the PASV reply (EPSV over
// IPv6, whose reply names only a port), so that a server cannot point the
// download at another host. Active mode sends PORT over IPv4 and EPRT over
// IPv6. In active mode the
// connection listens on the control connection's own local address, waits
// for the server's data connection no longer than receiveTimeout and takes
// it only from the control connection's peer address. The reply to
// "REST n" is checked: bytes a server sends from 0 are never written at n.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "downlib/connect.h"
#include "downlib/ftp_commands.h"
#include "downlib/ftp_reply.h"
#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/resume_record.h"
#include "downlib/transport.h"
#include "platform/socket.h"

namespace dl {

namespace {

enum class DataMode { passive = 1, active = 2 };

// Bytes read from the control connection after a normal end.
constexpr int kClosingReadSize = 256;
// How long a data connection that has delivered the whole file is watched
// for more bytes; a server that closes it at once costs nothing.
constexpr int kPastEndWaitMs = 200;

// What the connections of one task share.
class FtpSession : public ProtocolSession {
 public:
  FtpSession(const TaskParam& param, const UrlParts& url)
      : host_(hostName(url.hostPart)),
        port_(url.port),
        login_(ftpLogin(param, url.hostPart)),
        rawPath_(url.path),
        path_(decodeUrlPath(url.path)),
        binary_(ftpBinaryTransfer(param.ftpTransferType, param.binaryExtensions, path_)) {
    proxyToNote_ = !param.proxy.empty();
  }

  int plannedConnections(int64_t, int requested) const override {
    return resumeSupported_ && requested > 1 ? requested : 1;
  }
  std::unique_ptr<Transport> newTransport(ConnectionContext& context) override;

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  const FtpLogin& login() const { return login_; }
  // The remote path with its leading "/", as logged; commands send it without.
  const std::string& path() const { return path_; }
  std::string pathForCommand() const { return !path_.empty() && path_[0] == '/' ? path_.substr(1) : path_; }
  bool binary() const { return binary_; }
  // The path as the address writes it (escapes not decoded).
  const std::string& rawPath() const { return rawPath_; }

  // The server's addresses, resolved by the first connection.
  ResolvedHost& resolvedHost() { return resolved_; }

  std::atomic<bool> resumeSupported_{false};
  std::atomic<DataMode> mode_{DataMode::passive};
  // The task names a proxy, which FTP does not use: said once in the log.
  std::atomic<bool> proxyToNote_{false};

 private:
  const std::string host_;
  const int port_;
  const FtpLogin login_;
  const std::string rawPath_;
  const std::string path_;
  const bool binary_;
  ResolvedHost resolved_;
};

class FtpTransport : public Transport {
 public:
  FtpTransport(FtpSession& session, ConnectionContext& context)
      : session_(session), context_(context), stop_([this] { return context_.stopRequested(); }) {}

  OpenResult openFirst(FirstOpen& out) override;
  OpenResult openAt(int64_t position, std::string& body) override;

  int receive(char* buffer, int size) override {
    return data_.receive(buffer, static_cast<size_t>(size), params().receiveTimeout, stop_);
  }

  void finish(bool normal) override;

  // The data connection carries the file from the position asked for to its
  // end: anything after that is more than SIZE announced.
  bool bytesPastEnd() override {
    char c;
    return data_.isOpen() && data_.receive(&c, 1, kPastEndWaitMs, stop_) > 0;
  }

 private:
  const TaskParam& params() const { return context_.params(); }
  void log(int level, std::string text) { context_.log(level, std::move(text)); }

  // Sends `command` and reads the reply: its code, -1 when the send failed,
  // 0 when no reply could be read.
  int command(const std::string& text, int timeoutMs);
  // Reads one reply from the control connection, logging every line.
  int readReply(int timeoutMs);

  OpenResult connectAndLogin(bool first);
  OpenResult login();
  // Sends the transfer type, then "REST 100"; the code of the REST reply.
  int typeAndResumeTest();
  OpenResult openData();
  OpenResult openPassive();
  OpenResult listenActive();
  OpenResult retrieve();
  // Waits for the server's data connection in active mode: connections from
  // any other address are closed and the wait goes on, within one receive
  // time-out in all. 0 with data_ connected, or a socket-layer code.
  int acceptFromServer();

  FtpSession& session_;
  ConnectionContext& context_;
  platform::StopCheck stop_;
  platform::TcpSocket control_;
  platform::TcpSocket data_;
  platform::TcpListener listener_;
  std::string lastReply_;  // all lines of the last reply
  std::string lastLine_;   // its final line
};

std::unique_ptr<Transport> FtpSession::newTransport(ConnectionContext& context) {
  return std::make_unique<FtpTransport>(*this, context);
}

int FtpTransport::readReply(int timeoutMs) {
  FtpReplyReader reader;
  size_t logged = 0;
  // The whole reply must arrive within the time-out, not each byte of it:
  // a server that trickles an endless reply is given up all the same.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // One byte per receive: nothing after the reply is taken from the socket.
  while (reader.state() == FtpReplyReader::State::needMore) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    char c;
    const int n = left > 0 ? control_.receive(&c, 1, static_cast<int>(left), stop_) : platform::kSocketReceiveTimedOut;
    if (n <= 0) {
      if (n != platform::kSocketStopped) {
        log(3, std::string(errorText(n)));
        context_.noteCause(n);
      }
      reader.endOfInput();
    } else {
      reader.feed(std::string_view(&c, 1));
    }
    for (; logged < reader.lines().size(); ++logged) log(2, reader.lines()[logged]);
  }
  if (reader.state() != FtpReplyReader::State::done) {
    log(3, "获得返回命令失败");
    lastReply_.clear();
    lastLine_.clear();
    return 0;
  }
  lastReply_ = reader.text();
  lastLine_ = reader.finalLine();
  return reader.code();
}

int FtpTransport::command(const std::string& text, int timeoutMs) {
  if (control_.send(text + "\r\n", timeoutMs) < 0) return -1;
  return readReply(timeoutMs);
}

OpenResult FtpTransport::connectAndLogin(bool first) {
  if (session_.proxyToNote_.exchange(false)) log(1, "代理服务器只用于 HTTP, FTP 直接连接服务器");
  // The first connection resolves the host; a name that does not resolve
  // ends it. A stop ends the connection without a message; the engine sees
  // the stop.
  ConnectRequest request{kFtpConnectTexts, session_.host(), session_.port(), first};
  request.notFound = OpenResult::fail;
  const OpenResult connected = connectStep(request, session_.resolvedHost(), control_, context_, stop_);
  if (connected != OpenResult::ok) return connected;
  if (readReply(params().connectTimeout) != 220) {
    log(3, "无法得到欢迎消息");
    context_.noteCause(kCauseUnexpectedAnswer);
    return OpenResult::retry;
  }
  return login();
}

OpenResult FtpTransport::login() {
  const FtpLogin& l = session_.login();
  bool loggedIn = false;
  bool refused = false;  // the server said 530: the login is wrong, not the network
  if (l.user.size() < kMaxFtpCredential && l.password.size() < kMaxFtpCredential) {
    log(1, "USER " + l.user);
    const int user = command("USER " + l.user, params().connectTimeout);
    if (user == 230) {
      loggedIn = true;
    } else if (user == 530) {
      refused = true;
    } else if (user == 331) {
      // The password never appears in the log.
      log(1, "PASS ******");
      const int pass = command("PASS " + l.password, params().connectTimeout);
      if (pass == 230) {
        loggedIn = true;
      } else if (pass == 530) {
        refused = true;
        log(3, "出现错误");
      } else {
        log(3, "暂时不支持的回应");
      }
    }
  }
  if (!loggedIn) {
    log(3, "登录失败");
    context_.noteCause(kCauseLoginFailed);
    return refused && params().endOnPermanentFailure ? OpenResult::fail : OpenResult::retry;
  }
  log(2, "登录成功");
  return OpenResult::ok;
}

int FtpTransport::typeAndResumeTest() {
  // The type goes first: servers answer REST and SIZE according to it (in
  // text mode many refuse both).
  const char* type = session_.binary() ? "TYPE I" : "TYPE A";
  log(2, type);
  command(type, params().receiveTimeout);
  log(1, "REST 100");
  return command("REST 100", params().receiveTimeout);
}

OpenResult FtpTransport::openFirst(FirstOpen& out) {
  OpenResult r = connectAndLogin(true);
  if (r != OpenResult::ok) return r;
  const int rest = typeAndResumeTest();
  session_.resumeSupported_ = ftpResumeSupported(rest, lastReply_);
  log(3, session_.resumeSupported_ ? "站点支持断点续传" : "站点不支持断点续传");
  // A server that took "REST 100" (whatever its reply says) would start the
  // retrieval at byte 100: it is set back to 0.
  if (rest == 350) {
    log(1, "REST 0");
    const int restart = command("REST 0", params().receiveTimeout);
    if (restart <= 0) return OpenResult::retry;
    // Refused, the server may still start at byte 100.
    if (restart != 350) {
      log(3, "服务器不接受 REST 0");
      return OpenResult::fail;
    }
  }
  const std::string path = session_.pathForCommand();
  log(2, "SIZE " + path);
  const int size = command("SIZE " + path, params().receiveTimeout);
  const std::optional<int64_t> total = size == 213 ? parseSizeReply(lastLine_) : std::nullopt;
  if (!total) {
    if (size == 550) log(3, "文件不存在");
    context_.noteCause(size == 550 ? kCauseNoSuchFile : kCauseNoSize);
    return OpenResult::fail;
  }
  out.totalSize = *total;
  out.targetName = nameFromTarget(session_.rawPath());
  // The file's date, where the server gives it, tells a later run whether
  // the file is still the same.
  log(2, "MDTM " + path);
  if (command("MDTM " + path, params().receiveTimeout) == 213 && lastLine_.size() > 4) {
    out.validator = std::string(kValidatorFtpDate) + lastLine_.substr(4);
  }
  // A file without a record (resumeTotal -1) that is already whole needs
  // no transfer.
  if (out.resumeFrom > 0 && out.resumeTotal < 0 && out.totalSize == out.resumeFrom) {
    out.dataFrom = out.resumeFrom;
    return OpenResult::ok;
  }
  r = openData();
  if (r != OpenResult::ok) return r;
  // Continuing a partial file: only the same file (size and date) from the
  // first missing byte, and only where the server accepts the position. A
  // file without a record takes any file at least as long.
  const bool sameFile = out.resumeTotal < 0 ? out.totalSize > out.resumeFrom
                                            : out.totalSize == out.resumeTotal && out.validator == out.resumeValidator;
  if (out.resumeFrom > 0 && session_.resumeSupported_ && sameFile) {
    const std::string restAt = "REST " + std::to_string(out.resumeFrom);
    log(1, restAt);
    const int restart = command(restAt, params().receiveTimeout);
    if (restart == 350) {
      out.dataFrom = out.resumeFrom;
    } else if (restart <= 0) {
      return OpenResult::retry;
    } else {
      log(3, format("服务器不接受 %s", restAt.c_str()));
    }
  }
  return retrieve();
}

OpenResult FtpTransport::openAt(int64_t position, std::string&) {
  OpenResult r = connectAndLogin(false);
  if (r != OpenResult::ok) return r;
  const int rest = typeAndResumeTest();
  if (!ftpResumeSupported(rest, lastReply_)) {
    log(3, "该站点不支持断点续传");
    context_.noteCause(kCauseNoResume);
    return OpenResult::fail;
  }
  r = openData();
  if (r != OpenResult::ok) return r;
  const std::string restAt = "REST " + std::to_string(position);
  log(1, restAt);
  // Anything but 350 means the server would send from byte 0: those bytes
  // must never be written at this position.
  const int restart = command(restAt, params().receiveTimeout);
  if (restart != 350) {
    log(3, format("服务器不接受 %s, 该连接结束", restAt.c_str()));
    return OpenResult::fail;
  }
  return retrieve();
}

OpenResult FtpTransport::openData() {
  if (session_.mode_ == DataMode::passive) {
    const OpenResult r = openPassive();
    if (r != OpenResult::retry || session_.mode_ == DataMode::passive) return r;
  }
  return listenActive();
}

// Passive mode. A refused PASV, a reply without a usable address or a
// failed data connect switch the whole task to active mode; the caller then
// goes on in active mode.
OpenResult FtpTransport::openPassive() {
  const std::optional<std::string> peer = control_.peerAddress();
  // PASV names IPv4 addresses only: over IPv6 the server is asked for EPSV,
  // whose reply names the port alone.
  const bool extended = peer && platform::isIpv6Address(*peer);
  const char* verb = extended ? "EPSV" : "PASV";
  log(1, verb);
  const int code = command(verb, params().receiveTimeout);
  std::optional<int> offered;
  if (extended && code == 229) offered = parseExtendedPassiveReply(lastLine_);
  if (!extended && code == 227) {
    if (const std::optional<FtpPassiveAddress> a = parsePassiveReply(lastLine_)) offered = a->port;
  }
  if (!offered) {
    log(3, "设置数据通道错误");
    log(3, "尝试主动模式连接");
    session_.mode_ = DataMode::active;
    return OpenResult::retry;
  }
  const int connected = peer ? data_.connect(*peer, *offered, params().connectTimeout, stop_)
                             : platform::kSocketFailed;
  if (connected == platform::kSocketStopped) return OpenResult::retry;
  if (connected != platform::kSocketOk) {
    log(3, "数据通道连接失败");
    log(3, "尝试主动模式连接");
    session_.mode_ = DataMode::active;
    return OpenResult::retry;
  }
  return OpenResult::ok;
}

OpenResult FtpTransport::listenActive() {
  const std::optional<std::string> local = control_.localAddress();
  if (!local || !listener_.listen(*local, 0, 1) || listener_.port() == 0) {
    log(3, "设置主动模式失败");
    return OpenResult::retry;
  }
  const std::string port = platform::isIpv6Address(*local) ? extendedPortCommand(*local, listener_.port())
                                                           : portCommand(*local, listener_.port());
  log(1, port);
  const int code = command(port, params().connectTimeout);
  if (code <= 0) {
    log(3, "获得返回信息失败");
    return OpenResult::retry;
  }
  if (code != 200) {
    log(3, "设置主动模式失败");
    return OpenResult::retry;
  }
  return OpenResult::ok;
}

OpenResult FtpTransport::retrieve() {
  log(1, "RETR " + session_.path());
  const int code = command("RETR " + session_.pathForCommand(), params().receiveTimeout);
  if (code != 125 && code != 150) {
    log(3, "数据传送失败");
    return OpenResult::retry;
  }
  if (listener_.port() != 0) {
    const int accepted = acceptFromServer();
    listener_.close();
    if (accepted == platform::kSocketStopped) return OpenResult::retry;
    if (accepted != platform::kSocketOk) {
      log(3, std::string(errorText(accepted)));
      log(3, "数据传送失败");
      return OpenResult::retry;
    }
  }
  return OpenResult::ok;
}

int FtpTransport::acceptFromServer() {
  const std::optional<std::string> server = control_.peerAddress();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(params().receiveTimeout);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return platform::kSocketReceiveTimedOut;
    const int accepted = listener_.accept(data_, static_cast<int>(left), stop_);
    if (accepted != platform::kSocketOk) return accepted;
    const std::optional<std::string> peer = data_.peerAddress();
    if (server && peer == server) return accepted;
    // Anyone may connect to the port the PORT command named; only the
    // server's own connection carries the file.
    log(3, format("拒绝来自 [%s] 的数据连接", peer.value_or("?").c_str()));
    data_.close();
  }
}

void FtpTransport::finish(bool normal) {
  // The data connection goes first: a server that is still sending learns
  // that the transfer is over and says so on the control connection.
  data_.close();
  listener_.close();
  if (normal && control_.isOpen()) {
    char text[kClosingReadSize];
    const int n = control_.receive(text, sizeof text, params().receiveTimeout, stop_);
    if (n > 0) {
      std::string said(text, static_cast<size_t>(n));
      while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
      log(2, said);
    }
  }
  control_.close();
}

}  // namespace

std::unique_ptr<ProtocolSession> makeFtpSession(const TaskParam& param, const UrlParts& url) {
  return std::make_unique<FtpSession>(param, url);
}

}  // namespace dl
