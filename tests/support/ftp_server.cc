/*
 * Implements a one-file FTP server driven by Options: the listener hands each control connection
 * to serve, which sends the greeting, then reads CRLF-ended command lines, records each in
 * commands_ under mutex_, and answers each with a built-in or scripted reply. The per-session
 * state lives in serve's locals, so each control connection starts fresh: the passive listener,
 * the active address from PORT or EPRT, the REST offset and whether USER matched. RETR is the only
 * command that opens a data connection, through the passive listener when one is open, otherwise
 * the active address. It adds the bytes it sends to the atomic bytesSent_.
 */
#include "tests/support/ftp_server.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <memory>

#include "downlib/ftp_commands.h"
#include "downlib/http_header.h"
#include "downlib/url.h"
#include "tests/support/loopback_socket.h"

namespace testsupport {

using dl::FtpPassiveAddress;
using dl::parseDecimal;
using dl::parsePassiveReply;

namespace {

// The same wait bounds command reads, passive accepts and active connects.
constexpr int kWaitMs = 10000;

// "PORT h1,h2,h3,h4,p1,p2" taken apart; the port 0 when malformed.
std::pair<std::string, int> parsePort(const std::string& args) {
  // Reuses the PASV reply parser by wrapping the six numbers in parentheses, as a 227 reply
  // carries them.
  const std::optional<FtpPassiveAddress> a = parsePassiveReply("(" + args + ")");
  if (!a) return {"", 0};
  return {a->address, a->port};
}

// "EPRT |f|address|port|" taken apart; the port 0 when malformed.
std::pair<std::string, int> parseExtendedPort(const std::string& args) {
  // Traced for "|2|::1|2121|": second is 2, third is 6, the address is "::1" and the port text is
  // "2121"; the family field between the first two bars is not checked.
  if (args.size() < 7 || args[0] != '|' || args.back() != '|') return {"", 0};
  const size_t second = args.find('|', 1);
  const size_t third = second == std::string::npos ? second : args.find('|', second + 1);
  if (third == std::string::npos) return {"", 0};
  const std::string address = args.substr(second + 1, third - second - 1);
  const std::optional<int64_t> port = parseDecimal(args.substr(third + 1, args.size() - third - 2));
  // The port must be 1..65535 and the address numeric, so host names are refused.
  if (!port || *port < 1 || *port > 65535 || !platform::isNumericAddress(address)) return {"", 0};
  return {address, static_cast<int>(*port)};
}

}  // namespace

// options_ must be initialized before listener_, because the listener takes options_.address.
ScriptedFtpServer::ScriptedFtpServer(std::string body, Options options)
    : body_(std::move(body)), options_(std::move(options)),
      listener_(0, [this](platform::TcpSocket& socket) { serve(&socket); }, 1, options_.address) {}

ScriptedFtpServer::~ScriptedFtpServer() = default;

std::string ScriptedFtpServer::url(const std::string& path, const std::string& login) const {
  return "ftp://" + (login.empty() ? "" : login + "@") + dl::hostForUrl(options_.address) + ":" +
         std::to_string(port()) + path;
}

std::vector<std::string> ScriptedFtpServer::commands() {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

int ScriptedFtpServer::count(const std::string& verb) {
  int n = 0;
  // rfind at 0 is a prefix test, so count("RE") would count both REST and RETR.
  for (const std::string& c : commands()) n += c.rfind(verb, 0) == 0 ? 1 : 0;
  return n;
}

bool ScriptedFtpServer::reply(platform::TcpSocket& control, const std::string& text) {
  return sendAll(control, text + "\r\n");
}

void ScriptedFtpServer::serve(platform::TcpSocket* control) {
  const platform::StopCheck stop = listener_.stopCheck();
  // A failed send ends the session at any point; scripted greeting lines go out exactly as given.
  for (const std::string& line : options_.greeting) {
    if (!reply(*control, line)) return;
  }
  // With endlessGreeting this loop ends only when the listener stops or a send fails, for example
  // after the client closes.
  for (int n = 0; options_.endlessGreeting && !listener_.stopRequested(); ++n) {
    if (!reply(*control, "220-and more, line " + std::to_string(n))) return;
    if (options_.greetingLineDelayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.greetingLineDelayMs));
  }
  platform::TcpListener passive;
  std::pair<std::string, int> active{"", 0};
  // rest carries a REST offset into the next RETR, which resets it to 0.
  int64_t rest = 0;
  bool userKnown = false;
  std::string pending;
  for (;;) {
    size_t end;
    // Bytes after one line stay in pending, so several commands arriving in one read are answered
    // in order.
    while ((end = pending.find("\r\n")) == std::string::npos) {
      char buffer[1024];
      const int n = receiveWithin(*control, buffer, sizeof buffer, kWaitMs, stop);
      // A close, an error or kWaitMs of silence ends the session.
      if (n <= 0) return;
      pending.append(buffer, static_cast<size_t>(n));
    }
    const std::string line = pending.substr(0, end);
    pending.erase(0, end + 2);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(line);
    }
    const size_t blank = line.find(' ');
    const std::string verb = line.substr(0, blank);
    const std::string args = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::string answer;
    if (verb == "USER") {
      // USER only records whether the name matched; every USER gets 331, and the outcome is
      // decided at PASS.
      userKnown = args == options_.user;
      answer = "331 Password required";
    } else if (verb == "PASS") {
      answer = userKnown && (options_.password.empty() || args == options_.password) ? "230 Logged in"
                                                                                     : "530 Login incorrect";
    } else if (verb == "TYPE") {
      answer = "200 Type set";
    } else if (verb == "REST") {
      // A non-numeric argument counts as 0.
      rest = parseDecimal(args).value_or(0);
      // Positions 0 and 100 use restReply; others use restAtReply when it is set, so "REST 500"
      // with a restAtReply of "504 ..." sends that text.
      const bool atPosition = rest != 0 && rest != 100 && !options_.restAtReply.empty();
      char text[256];
      // The scripted text is a printf format, with %lld receiving rest as long long, and the
      // result is cut to 255 characters.
      std::snprintf(text, sizeof text, (atPosition ? options_.restAtReply : options_.restReply).c_str(),
                    static_cast<long long>(rest));
      answer = text;
      // A reply not starting with 350 cancels the offset, so the next RETR sends from byte 0.
      if (answer.rfind("350", 0) != 0) rest = 0;
    } else if (verb == "SIZE") {
      answer = !options_.sizeReply.empty() ? options_.sizeReply : "213 " + std::to_string(body_.size());
    } else if (verb == "EPSV") {
      // EPSV and PASV share pasvReply; otherwise each real EPSV opens a new passive listener on
      // options_.address, and the 229 reply names only its port.
      answer = !options_.pasvReply.empty()              ? options_.pasvReply
               : passive.listen(options_.address, 0, 1)
                   ? "229 Entering Extended Passive Mode (|||" + std::to_string(passive.port()) + "|)"
                   : "425 Cannot open a passive port";
    } else if (verb == "EPRT") {
      active = parseExtendedPort(args);
      answer = options_.portAccepted && active.second > 0 ? "200 EPRT command successful" : "500 EPRT refused";
    } else if (verb == "PASV") {
      if (!options_.pasvReply.empty()) {
        answer = options_.pasvReply;
      } else if (passive.listen(options_.address, 0, 1)) {
        const int p = passive.port();
        std::string address = options_.pasvAddress;
        for (char& c : address) c = c == '.' ? ',' : c;
        answer = "227 Entering Passive Mode (" + address + "," + std::to_string(p / 256) + "," +
                 std::to_string(p % 256) + ").";
      } else {
        answer = "425 Cannot open a passive port";
      }
    } else if (verb == "PORT") {
      active = parsePort(args);
      // A malformed argument yields port 0 and thus 500, even when portAccepted is set.
      answer = options_.portAccepted && active.second > 0 ? "200 PORT command successful" : "500 PORT refused";
    } else if (verb == "RETR") {
      // The 150 preliminary reply goes out before the data connection opens; the final 226, 426 or
      // 425 is sent at the end of the loop.
      if (!reply(*control, "150 Opening BINARY mode data connection")) return;
      platform::TcpSocket data;
      int opened = platform::kSocketFailed;
      // A passive listener is preferred over an active address when both exist; it accepts one
      // connection and is then closed, so each further transfer needs a new PASV or EPSV.
      if (passive.port() != 0) {
        opened = passive.accept(data, kWaitMs, stop);
        passive.close();
      } else if (active.second > 0) {
        // continue skips both the final reply and the reset of rest.
        if (!options_.activeConnects) continue;  // the client waits for a connection that never comes
        // The client should close the stranger's connection unread; then
        // the server connects.
        if (options_.strangerFirst) strangerConnects(active.second, "bytes of a stranger", kWaitMs);
        opened = data.connect(active.first, active.second, kWaitMs, stop);
      }
      if (opened != platform::kSocketOk) {
        answer = "425 Cannot open data connection";
      } else {
        bool whole = true;
        // With chunkDelayMs set, the body goes out in 16384-byte pieces, each followed by the
        // pause; otherwise in 262144-byte pieces.
        const size_t piece = options_.chunkDelayMs > 0 ? 16384 : 262144;
        // Starts at the REST offset; an offset at or past the body's end, or a stop, sends nothing
        // more and still reports 226.
        for (size_t at = static_cast<size_t>(rest); at < body_.size() && !listener_.stopRequested(); at += piece) {
          const std::string_view part = std::string_view(body_).substr(at, piece);
          if (!sendAll(data, part)) {
            whole = false;
            break;
          }
          // Counted only after a piece is fully sent, so a failed piece adds nothing.
          bytesSent_ += static_cast<int64_t>(part.size());
          if (options_.chunkDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.chunkDelayMs));
        }
        // The data connection is closed before the final reply is sent.
        data.close();
        answer = whole ? "226 Transfer complete" : "426 Connection closed; transfer aborted";
      }
      rest = 0;
    } else if (verb == "MDTM" && !options_.mdtmReply.empty()) {
      answer = options_.mdtmReply;
    } else if (verb == "QUIT") {
      // QUIT ends the session whether or not the 221 reply could be sent.
      reply(*control, "221 Goodbye");
      return;
    } else {
      answer = "502 Command not implemented";
    }
    if (!reply(*control, answer)) return;
  }
}

}  // namespace testsupport
