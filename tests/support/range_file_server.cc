/*
 * Serves one in-memory body for every target through the scripted server's fallback route. Each
 * request gets a 200 or a 206 built from the current body and options. replyFor() holds the same
 * lock as change(), so a test can swap the file or its behaviour while connections are being
 * answered.
 */
#include "tests/support/range_file_server.h"

#include "downlib/http_header.h"

namespace testsupport {

RangeFileServer::RangeFileServer(std::string body, Options options)
    : body_(std::move(body)), options_(std::move(options)), server_(options_.address) {
  // Routed through otherwise(), so every target gets the same body, whatever its path or query.
  server_.otherwise([this](const Request& request) { return replyFor(request); });
}

// Copies only the raw heads out of the scripted server's own record, which that server guards with
// its own lock rather than mutex_.
std::vector<std::string> RangeFileServer::requests() const {
  std::vector<std::string> heads;
  for (const Request& r : server_.requests()) heads.push_back(r.raw);
  return heads;
}

void RangeFileServer::change(std::string body, Options options) {
  std::lock_guard<std::mutex> lock(mutex_);
  body_ = std::move(body);
  options_ = std::move(options);
}

Reply RangeFileServer::replyFor(const Request& request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string& raw = request.raw;
  int64_t from = 0;
  // With ignoreRanges no Range line is looked for, so every answer is a 200 with the whole body.
  size_t range = options_.ignoreRanges ? std::string::npos : raw.find("\r\nRange: bytes=");
  // If-Range naming another version asks for the whole file.
  const std::optional<std::string> ifRange = request.header("If-Range");
  // This only applies when an ETag is configured; without one, If-Range is ignored and the range
  // is honoured.
  if (ifRange && !options_.etag.empty() && *ifRange != options_.etag) range = std::string::npos;
  if (range != std::string::npos) {
    // 15 is the length of "\r\nRange: bytes=", so start is the first digit. A start that does not
    // parse falls back to 0, giving a 206 of the whole body.
    const size_t start = range + 15;
    from = dl::parseDecimal(raw.substr(start, raw.find('-', start) - start)).value_or(0);
  }
  const int64_t size = static_cast<int64_t>(body_.size());
  Reply reply;
  if (range != std::string::npos) {
    reply.head = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(size - from) +
                 "\r\nContent-Range: bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" +
                 std::to_string(size) + "\r\n";
  } else {
    reply.head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nAccept-Ranges: bytes\r\n";
  }
  // The ETag goes on the 200 and the 206 alike.
  if (!options_.etag.empty()) reply.head += "ETag: " + options_.etag + "\r\n";
  reply.head += options_.extraHeaders + "Connection: close\r\n\r\n";
  // Any set value, 0 included, cuts the body and then resets the connection.
  if (options_.cutAfter) {
    reply.cutAfter = options_.cutAfter;
    reply.ending = Ending::reset;
  }
  if (from < size) reply.body = body_.substr(static_cast<size_t>(from));
  // A slow server sends small pieces with a pause between them.
  reply.pieceBytes = options_.chunkDelayMs > 0 ? 4096 : 262144;
  // Without a delay the body goes out in 262144-byte pieces with no pause between them.
  reply.pieceDelay = std::chrono::milliseconds(options_.chunkDelayMs);
  return reply;
}

}  // namespace testsupport
