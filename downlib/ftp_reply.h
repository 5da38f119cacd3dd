#pragma once
// The FTP reply reader: fed the control connection's bytes in any split, it
// collects the lines of one reply and tells when the reply is complete.
//
// A line ends with a line feed, or after kMaxFtpLineLength bytes without
// one. Lines whose first three characters are digits and whose fourth is a
// blank end the reply; the other lines (those of a multi-line reply) are only
// collected. A final line cut at the length limit is continued with further
// lines until one ends with a line feed. The reply code is the number of the
// final line's first three characters.
//
// A reply is bounded, so that a chatty server cannot grow memory without
// end: at most kMaxFtpReplyLines lines, and at most kMaxFtpContinuationBytes
// bytes in the lines other than the one that gives the code; a reply that
// goes past either fails. (The caller also bounds the time a whole reply may
// take.)
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

inline constexpr size_t kMaxFtpLineLength = 5120;
inline constexpr size_t kMaxFtpReplyLines = 64;
inline constexpr size_t kMaxFtpContinuationBytes = 8192;

class FtpReplyReader {
 public:
  enum class State { needMore, done, failed };

  // Takes bytes up to the end of the reply; returns how many it took (the
  // rest belongs to whatever follows the reply).
  size_t feed(std::string_view bytes);
  // The input has ended (a receive failed): a partly read line counts as a
  // line. The reply is done when that line is a final line, else failed.
  void endOfInput();

  State state() const { return state_; }
  // The reply code; 0 unless done.
  int code() const { return state_ == State::done ? code_ : 0; }
  // Every line read so far, without its carriage return and line feed.
  const std::vector<std::string>& lines() const { return lines_; }
  // The whole reply as one text, lines joined by blanks.
  std::string text() const;
  // The line that gave the code; empty unless done.
  std::string finalLine() const { return state_ == State::done ? lines_[final_] : std::string(); }

 private:
  void endLine(bool withLineFeed);

  State state_ = State::needMore;
  std::string line_;
  std::vector<std::string> lines_;
  int code_ = 0;
  size_t final_ = 0;
  bool haveFinal_ = false;  // a final line was read, but cut at the limit
  size_t continuationBytes_ = 0;
};

// True when `line` begins with three digits and a blank.
bool isFinalFtpLine(std::string_view line);

}  // namespace dl
