/*
 * Turns a URL into a platform::PageRequest and hands it to platform::fetchPage, which does the
 * fetch on the calling thread. pageRequest drops the fragment, then fills in the fixed header
 * texts, the time-outs, the body limit and readBufferSize. The platform calls readBufferSize with
 * the Content-Length text to size its reads.
 */
#include "inet/page_fetch.h"

#include <charconv>

namespace inet {

namespace {

constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
// The accept-type entry carries its own header name and a blank before the
// line end, as the request has always been made.
constexpr std::string_view kAcceptType = "Accept: */* \r\n";
// Ends with the blank line that closes the header block.
constexpr std::string_view kExtraHeaders = "Accept: */*\r\n\r\n";
constexpr size_t kLargestBuffer = 102400;
constexpr size_t kBufferWithoutLength = 10240;

}  // namespace

// With no '#', find gives npos and substr keeps the whole URL; "h/x#a#b" becomes "h/x".
std::string_view withoutFragment(std::string_view url) { return url.substr(0, url.find('#')); }

size_t readBufferSize(std::string_view contentLength) {
  // Leading blanks and tabs are skipped because from_chars accepts neither: " 12" gives 13.
  while (!contentLength.empty() && (contentLength.front() == ' ' || contentLength.front() == '\t'))
    contentLength.remove_prefix(1);
  long long length = 0;
  auto [end, error] = std::from_chars(contentLength.data(), contentLength.data() + contentLength.size(), length);
  // A value from_chars cannot hold, such as "99999999999999999999", fails with an error and falls
  // back like a missing header, as do "", "0", "-5" and "abc".
  if (error != std::errc() || end == contentLength.data() || length <= 0) return kBufferWithoutLength;
  if (length >= static_cast<long long>(kLargestBuffer)) return kLargestBuffer;
  // One byte more than announced: "3" gives 4, and "102399" gives 102400, which is the cap.
  return static_cast<size_t>(length) + 1;
}

platform::PageRequest pageRequest(std::string_view url) {
  platform::PageRequest r;
  r.url = std::string(withoutFragment(url));
  r.userAgent = kUserAgent;
  r.acceptType = kAcceptType;
  r.extraHeaders = kExtraHeaders;
  r.connectTimeoutMs = kConnectTimeoutMs;
  r.sendTimeoutMs = kSendTimeoutMs;
  r.receiveTimeoutMs = kReceiveTimeoutMs;
  r.totalTimeoutMs = kTotalTimeoutMs;
  r.maxBodyBytes = kMaxBodyBytes;
  // Passed as a function, not a size, because the length is known only once the answer's headers
  // arrive.
  r.readBufferSize = readBufferSize;
  return r;
}

std::string httpReadFile(std::string_view url, platform::FetchCancel* cancel) {
  // An empty URL returns before any request is built, so nothing is sent.
  if (url.empty()) return {};
  platform::PageRequest request = pageRequest(url);
  request.cancel = cancel;
  return platform::fetchPage(request);
}

}  // namespace inet
