/*
 * Decodes a chunked body step by step. feed alternates between copying chunk data and gathering CR
 * LF lines, and endSizeLine turns each size line into the next chunk's length. Step, line and
 * remaining count persist between calls, so any piece may span several feeds.
 */
#include "platform/http_chunked.h"

#include <algorithm>

#include "text/ascii.h"

namespace platform {

namespace {

// A size line, an extension or a trailer line longer than this is refused.
constexpr size_t kLongestLine = 1024;

}  // namespace

bool ChunkedDecoder::endSizeLine() {
  std::string_view text = line_;
  text = text.substr(0, text.find(';'));
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // At most 15 hex digits keep the size below 2^60, so size * 16 cannot overflow. "1a;x=y" gives
  // 26.
  if (text.empty() || text.size() > 15) return false;
  uint64_t size = 0;
  for (char c : text) {
    const int d = text::hexValue(c);
    if (d < 0) return false;
    size = size * 16 + static_cast<uint64_t>(d);
  }
  left_ = size;
  step_ = size == 0 ? Step::trailer : Step::data;
  return true;
}

size_t ChunkedDecoder::feed(std::string_view bytes, std::string& out) {
  size_t at = 0;
  while (state_ == State::needMore && at < bytes.size()) {
    if (step_ == Step::data) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left_, bytes.size() - at));
      // The limit is checked before appending, so out never grows past it.
      if (decoded_ + n > limit_) {
        state_ = State::bad;
        break;
      }
      out.append(bytes.substr(at, n));
      decoded_ += n;
      left_ -= n;
      at += n;
      if (left_ == 0) step_ = Step::dataEnd;
      continue;
    }
    // The other steps read lines ending in CR LF.
    const char c = bytes[at++];
    if (c != '\n') {
      line_ += c;
      if (line_.size() > kLongestLine) state_ = State::bad;
      continue;
    }
    // A line ending in a bare LF is refused.
    if (line_.empty() || line_.back() != '\r') {
      state_ = State::bad;
      break;
    }
    line_.pop_back();
    switch (step_) {
      case Step::size:
        if (!endSizeLine()) state_ = State::bad;
        break;
      case Step::dataEnd:
        if (!line_.empty()) state_ = State::bad;
        step_ = Step::size;
        break;
      case Step::trailer:
        // Trailer lines are read and dropped; the empty one ends the body.
        if (line_.empty()) state_ = State::done;
        break;
      case Step::data:
        break;
    }
    line_.clear();
  }
  return at;
}

}  // namespace platform
