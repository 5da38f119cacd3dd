/*
 * Parses an HTTP response incrementally. feed gathers head_ until its empty line, endHead checks
 * the status line and picks the framing, and takeBody appends to body_ by length, through
 * ChunkedDecoder, or until end(). Interim 1xx heads are cleared, and the loop reads the next head
 * from the same bytes. header scans head_ as kept after its end.
 */
#include "platform/http_response.h"

#include <algorithm>
#include <cctype>

#include "text/ascii.h"

namespace platform {

namespace {

// A head longer than this is not an answer worth reading.
constexpr size_t kLongestHead = 64 * 1024;

// CR counts as a blank because lines are split at LF, and a CR LF line keeps its CR.
std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Where the head's empty line ends (after "\r\n\r\n" or "\n\n"), or npos.
size_t headEnd(std::string_view text, size_t from) {
  // The earlier ending wins: in "A\n\nB\r\n\r\n" the bare one at 1 ends the head at 3.
  const size_t crlf = text.find("\r\n\r\n", from);
  const size_t lf = text.find("\n\n", from);
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::string_view::npos;
  return crlf < lf ? crlf + 4 : lf + 2;
}

}  // namespace

HttpResponseReader::State HttpResponseReader::feed(std::string_view bytes) {
  while (state_ == State::head && !bytes.empty()) {
    // Restarting 3 bytes back finds an ending split across feeds, such as "\r\n\r" followed by
    // "\n".
    const size_t searchFrom = head_.size() > 3 ? head_.size() - 3 : 0;
    head_.append(bytes);
    const size_t end = headEnd(head_, searchFrom);
    if (end == std::string::npos) {
      if (head_.size() > kLongestHead) state_ = State::bad;
      return state_;
    }
    // What followed the empty line: the body, or the next head after an
    // interim answer.
    const size_t taken = end - (head_.size() - bytes.size());
    bytes.remove_prefix(taken);
    head_.resize(end);
    endHead();
  }
  if (state_ == State::body && !bytes.empty()) takeBody(bytes);
  return state_;
}

HttpResponseReader::State HttpResponseReader::end() {
  if (state_ == State::head) state_ = State::bad;
  if (state_ == State::body) state_ = framing_ == Framing::toEnd ? State::done : State::cut;
  return state_;
}

std::optional<std::string> HttpResponseReader::header(std::string_view name) const {
  // status_ stays 0 after a bad head, so nothing is read from it.
  if (state_ == State::head || status_ == 0) return std::nullopt;
  std::string_view rest = head_;
  rest.remove_prefix(std::min(rest.size(), rest.find('\n') + 1));  // the status line
  while (!rest.empty()) {
    const size_t eol = rest.find('\n');
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol == std::string_view::npos ? rest.size() : eol + 1);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && text::equalsIgnoreCase(trimmed(line.substr(0, colon)), name))
      return std::string(trimmed(line.substr(colon + 1)));
  }
  return std::nullopt;
}

void HttpResponseReader::endHead() {
  // "HTTP/x.y SSS reason"
  const std::string_view statusLine = std::string_view(head_).substr(0, head_.find('\n'));
  const size_t blank = statusLine.find(' ');
  // Requires "HTTP/", a space, exactly three digits, then a space, CR or the line's end. "HTTP/1.1
  // 2000 OK" fails on the fourth digit.
  if (statusLine.substr(0, 5) != "HTTP/" || blank == std::string_view::npos || statusLine.size() < blank + 4 ||
      !std::all_of(statusLine.begin() + blank + 1, statusLine.begin() + blank + 4,
                   [](char c) { return c >= '0' && c <= '9'; }) ||
      (statusLine.size() > blank + 4 && statusLine[blank + 4] != ' ' && statusLine[blank + 4] != '\r')) {
    state_ = State::bad;
    return;
  }
  const int status = std::stoi(std::string(statusLine.substr(blank + 1, 3)));
  // 101 is taken as final. Other 1xx heads are dropped, and feed's loop reads the next head.
  if (status >= 100 && status < 200 && status != 101) {
    head_.clear();  // an interim answer: the real one follows
    return;
  }
  status_ = status;
  state_ = State::body;
  const std::optional<std::string> coding = header("Transfer-Encoding");
  const std::optional<std::string> length = header("Content-Length");
  // Transfer-Encoding overrides Content-Length, and only the text after the last comma counts:
  // "gzip, chunked" is chunked, while "chunked, identity" runs to the end.
  if (coding) {
    // The last coding decides; without "chunked" the body runs to the end.
    const std::string lower = text::lowerAscii(*coding);
    const size_t comma = lower.rfind(',');
    framing_ = trimmed(std::string_view(lower).substr(comma == std::string::npos ? 0 : comma + 1)) == "chunked"
                   ? Framing::chunked
                   : Framing::toEnd;
  } else if (length) {
    // At most 18 digits fit stoull; signs and other characters are refused.
    if (length->empty() || length->size() > 18 ||
        !std::all_of(length->begin(), length->end(), [](char c) { return c >= '0' && c <= '9'; })) {
      state_ = State::bad;
      return;
    }
    framing_ = Framing::length;
    left_ = std::stoull(*length);
    if (limit_ > 0 && left_ > limit_) state_ = State::tooLarge;
  }
  // 204, 304 and a zero length carry no body, so the answer is done at its head.
  if (state_ == State::body && (status_ == 204 || status_ == 304 || (framing_ == Framing::length && left_ == 0)))
    state_ = State::done;
}

void HttpResponseReader::takeBody(std::string_view bytes) {
  switch (framing_) {
    case Framing::length: {
      const size_t n = static_cast<size_t>(std::min<unsigned long long>(left_, bytes.size()));
      body_.append(bytes.substr(0, n));
      left_ -= n;
      if (left_ == 0) state_ = State::done;
      return;
    }
    case Framing::chunked:
      chunked_.feed(bytes, body_);
      // The decoder's own limit is the largest size_t, so the limit is checked here after each
      // feed.
      if (limit_ > 0 && body_.size() > limit_) {
        state_ = State::tooLarge;
        std::string().swap(body_);  // none of it is handed on
      } else if (chunked_.state() == ChunkedDecoder::State::done) {
        state_ = State::done;
      } else if (chunked_.state() == ChunkedDecoder::State::bad) {
        state_ = State::bad;
      }
      return;
    case Framing::toEnd:
      // Checked before appending, so a body ending exactly at the limit is kept.
      if (limit_ > 0 && body_.size() + bytes.size() > limit_) {
        state_ = State::tooLarge;
        std::string().swap(body_);  // none of it is handed on
        return;
      }
      body_.append(bytes);
      return;
  }
}

}  // namespace platform
