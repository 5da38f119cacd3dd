#pragma once
// What a protocol offers a connection of a download task. The task's
// connection thread drives it: open first (the first connection: learns the
// total size), or open at a position (every later request), then receive
// until its segment is done, then the end-of-connection step. A protocol
// keeps what all connections of one task share (a resolved address, a
// redirected target, a data-connection mode) in its ProtocolSession.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "downlib/segments.h"
#include "downlib/task_param.h"
#include "downlib/url.h"

namespace dl {

// Results of the open steps.
enum class OpenResult {
  ok = 1,          // go on reading the body
  retry = -1,      // a failure that may be retried
  fail = 0,        // a failure that ends the connection
};

// The task's services to a transport, bound to one connection.
class ConnectionContext {
 public:
  virtual ~ConnectionContext() = default;
  // The task's parameters (texts without CR and LF).
  virtual const TaskParam& params() const = 0;
  // A log line of this connection (GBK text).
  virtual void log(int level, std::string text) = 0;
  // Why the step that is failing failed (a cause of log_text.h); the last
  // cause noted before a retry or the end of the connection is the one its
  // event reports.
  virtual void noteCause(int cause) = 0;
  // True once the connection or its task has been asked to stop.
  virtual bool stopRequested() const = 0;
  // Adds bytes that a transport received and hands out itself (not through
  // receive) to the task's counters.
  virtual void countReceived(int64_t bytes) = 0;
  // The task's total size; -1 before the first connection has learnt it.
  virtual int64_t totalSize() const = 0;
  // Something the transport saw means the file cannot be whole or cannot be
  // trusted (packets the server skipped, bytes past an announced end): the
  // task may go on, but it will not report a complete file. `why` is logged
  // at level 3.
  virtual void refuseCompletion(std::string why) = 0;
  // The server asked the next attempt to wait `ms` milliseconds (an HTTP
  // Retry-After); the retry that follows waits that, within the task's cap.
  virtual void noteServerWait(int64_t ms) { (void)ms; }
};

// What the first opening learns.
struct FirstOpen {
  int64_t totalSize = -1;         // -1 when the server did not say
  std::string body;               // body bytes that arrived with the answer
  std::optional<std::string> fileName;    // a name the server suggests (safe already)
  std::optional<std::string> targetName;  // else the name at the end of the request path
  // The whole file is in `body` already (a body that had to be decoded as
  // it came): it is one segment, and no request at a position is made.
  bool wholeInBody = false;
  // The server sent the whole file to a request for a piece of it: it
  // ignores ranges, so one stream reads the file as one segment.
  bool rangesIgnored = false;

  // Set by the caller to continue a partial file: the request asks for the
  // file from `resumeFrom` on, on the condition that the server still has
  // the file of `resumeTotal` bytes and `resumeValidator` (the record's
  // form, resume_record.h). -1: from the start, a new download.
  int64_t resumeFrom = -1;
  // The end (not included) of the first piece: a transport that keeps its
  // connections asks for just the range from resumeFrom (from 0 for a new
  // download) up to there, so that the server sends nothing the file has
  // or another connection will ask for, and the connection can carry the
  // next piece's request. -1: the rest of the file (no Range at all for a
  // new download).
  int64_t pieceEnd = -1;
  int64_t resumeTotal = -1;
  std::string resumeValidator;
  // The position in the file where the answer's data begins: resumeFrom when
  // the server continues there, else 0.
  int64_t dataFrom = 0;
  // The server's validator of the file in the record's form; empty when it
  // gave none.
  std::string validator;
};

class Transport {
 public:
  virtual ~Transport() = default;
  // The first request of a task, from position 0, or from out.resumeFrom
  // when the server still has the same file and can start there.
  virtual OpenResult openFirst(FirstOpen& out) = 0;
  // A request from `position` to the end of the file; `body` receives the
  // bytes that arrived with the answer.
  virtual OpenResult openAt(int64_t position, std::string& body) = 0;
  // A request for the bytes from `position` up to, not including, `end`
  // (the end of the piece the connection reads next). A transport that
  // keeps its connections asks for exactly that range, over the connection
  // of its last answer when that one is still good for another request;
  // any other asks from `position` on, as openAt does, so the answer may
  // run past `end`.
  virtual OpenResult openRange(int64_t position, int64_t end, std::string& body) {
    (void)end;
    return openAt(position, body);
  }
  // True once the answer of a closed range has been read to its last
  // byte: the stream reaches no further segment, and its connection may
  // carry the next request (openRange).
  virtual bool answerDone() const { return false; }
  // Whether openRange asks for exactly the range it is given now, so that
  // a connection asks in pieces (segments.h pieceSize) and a split takes
  // only bytes nobody asked for.
  virtual bool asksClosedRanges() const { return false; }
  // The file position where the current answer's data ends when it answers
  // a closed range; -1 for any other (it runs on past its segment's end, to
  // the end of the file or until the peer closes).
  virtual int64_t answerEnd() const { return -1; }
  // Sends the request for the closed range from `position` (the current
  // answer's end) up to `end` now, before the current answer has been read,
  // so that its answer follows without a round trip's pause; openRange for
  // exactly that range then reads it. False when nothing was sent (the
  // current answer is not a closed range on a connection that stays open,
  // or the server showed it does not answer such requests).
  virtual bool askAhead(int64_t position, int64_t end) {
    (void)position;
    (void)end;
    return false;
  }
  // Receives body bytes: the count (> 0), or a negative socket-layer code
  // (platform::kSocketClosedByPeer when the server closed).
  virtual int receive(char* buffer, int size) = 0;
  // The end of the connection (`normal` after a normal end); closes
  // everything the transport holds. Also called before a retry.
  virtual void finish(bool normal) = 0;
  // Asked once the stream has delivered the last byte of the file: true
  // when the server sends bytes past the end it announced, which only a
  // broken or hostile server does. Waits a moment for such bytes.
  virtual bool bytesPastEnd() { return false; }
};

class ProtocolSession {
 public:
  virtual ~ProtocolSession() = default;
  // How many segments a file of `total` bytes is planned in.
  virtual int plannedConnections(int64_t total, int requested) const = 0;
  // The segment table of a file of `total` bytes in `count` segments, and
  // the segment a new connection takes: byte ranges by default; a protocol
  // that delivers whole records (MMS packets) plans and splits in records.
  virtual std::vector<Segment> planSegments(int64_t total, int count) const {
    return dl::planSegments(total, count);
  }
  virtual int chooseSegment(std::vector<Segment>& table, int owner) const {
    return dl::chooseSegment(table, owner);
  }
  // Whether a connection that has finished its segment may take over the
  // tail of the widest one, split at any byte. A protocol whose segments
  // must stay whole records says no.
  virtual bool splitsAnywhere() const { return true; }
  virtual std::unique_ptr<Transport> newTransport(ConnectionContext& context) = 0;
};

// The sessions of the protocols, named by the scheme table (schemes.h).
std::unique_ptr<ProtocolSession> makeHttpSession(const TaskParam& param, const UrlParts& url);
std::unique_ptr<ProtocolSession> makeFtpSession(const TaskParam& param, const UrlParts& url);
std::unique_ptr<ProtocolSession> makeMmsSession(const TaskParam& param, const UrlParts& url);

}  // namespace dl
