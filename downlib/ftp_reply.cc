/*
 * Bytes go through feed one at a time into the pending line, which endLine closes at a line feed
 * or at the length limit. endLine strips the line end, takes the code and index from the first
 * final line, counts the bytes of every other line and decides done or failed. endOfInput closes a
 * partial line the same way, and text joins the stored lines.
 */
#include "downlib/ftp_reply.h"

#include "text/ascii.h"

namespace dl {

namespace {

std::string withoutLineEnd(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

bool isFinalFtpLine(std::string_view line) {
  using text::isAsciiDigit;
  return line.size() >= 4 && isAsciiDigit(line[0]) && isAsciiDigit(line[1]) && isAsciiDigit(line[2]) && line[3] == ' ';
}

size_t FtpReplyReader::feed(std::string_view bytes) {
  size_t taken = 0;
  // Once done or failed no byte is taken, so the count returned leaves a following reply's bytes
  // to the caller.
  while (state_ == State::needMore && taken < bytes.size()) {
    const char c = bytes[taken++];
    line_ += c;
    if (c == '\n') {
      endLine(true);
    } else if (line_.size() >= kMaxFtpLineLength) {
      endLine(false);
    }
  }
  return taken;
}

void FtpReplyReader::endOfInput() {
  if (state_ != State::needMore) return;
  if (!line_.empty()) endLine(false);
  if (state_ == State::needMore) state_ = haveFinal_ ? State::done : State::failed;
}

void FtpReplyReader::endLine(bool withLineFeed) {
  std::string line = withoutLineEnd(std::move(line_));
  line_.clear();
  if (!haveFinal_ && isFinalFtpLine(line)) {
    haveFinal_ = true;
    final_ = lines_.size();
    code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  } else {
    continuationBytes_ += line.size();
  }
  lines_.push_back(std::move(line));
  if (haveFinal_ && withLineFeed) {
    state_ = State::done;
  } else if (lines_.size() >= kMaxFtpReplyLines || continuationBytes_ > kMaxFtpContinuationBytes) {
    state_ = State::failed;
  }
}

std::string FtpReplyReader::text() const {
  std::string all;
  for (const std::string& line : lines_) {
    if (!all.empty()) all += ' ';
    all += line;
  }
  return all;
}

}  // namespace dl
