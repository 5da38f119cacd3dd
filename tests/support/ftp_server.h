#pragma once
// A scriptable FTP server on 127.0.0.1 (or ::1) for the engine's suites: it serves
// one file, speaks the few commands a download uses, answers some of them
// with scripted texts (no real server refuses PASV or SIZE on demand), and
// records every command line it got.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "tests/support/loopback_listener.h"

namespace testsupport {

class ScriptedFtpServer {
 public:
  struct Options {
    std::vector<std::string> greeting{"220 scripted server ready"};
    std::string user = "anonymous";
    std::string password;              // empty: any password
    // Reply to "REST n"; "%lld" stands for n.
    std::string restReply = "350 Restarting at %lld. Send STORE or RETRIEVE.";
    std::string sizeReply;             // empty: "213 <size>"
    std::string mdtmReply;             // empty: "502 Command not implemented"
    std::string pasvReply;             // to PASV and EPSV; empty: a real passive port
    std::string pasvAddress = "127.0.0.1";  // the address a real 227 names
    bool portAccepted = true;
    bool activeConnects = true;        // false: after PORT and RETR, never connect
    int chunkDelayMs = 0;              // pause after each 16384-byte piece
    // Reply to "REST n" at a position (n other than the resume test's 100
    // and 0); empty: restReply. A reply other than 350 leaves the retrieval
    // at 0, as a server that refused it would send.
    std::string restAtReply;
    // In active mode a stranger (from 127.0.0.2) connects to the client's
    // port first and sends bytes of its own, before the server's connection.
    bool strangerFirst = false;
    // The greeting never ends: "220-" lines, each after this pause (0: as
    // fast as the client reads), until the client goes.
    bool endlessGreeting = false;
    int greetingLineDelayMs = 0;
    // The loopback address of the control and passive connections: "::1"
    // makes an IPv6 server, which answers EPSV and EPRT (PASV and PORT too,
    // as a server with both families does).
    std::string address = "127.0.0.1";
  };

  ScriptedFtpServer(std::string body, Options options);
  ~ScriptedFtpServer();

  int port() const { return listener_.port(); }
  // ftp://[login@]127.0.0.1:port/path (or [::1]:port)
  std::string url(const std::string& path, const std::string& login = {}) const;
  std::vector<std::string> commands();
  // How many command lines began with `verb`.
  int count(const std::string& verb);
  // File bytes sent over all data connections.
  int64_t bytesSent() const { return bytesSent_.load(); }

 private:
  void serve(platform::TcpSocket* control);
  bool reply(platform::TcpSocket& control, const std::string& text);

  const std::string body_;
  const Options options_;
  std::mutex mutex_;
  std::vector<std::string> commands_;
  std::atomic<int64_t> bytesSent_{0};
  LoopbackListener listener_;  // last: its threads use the members above
};

}  // namespace testsupport
