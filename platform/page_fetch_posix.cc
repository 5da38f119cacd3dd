// The page fetch through libcurl, shaped so that the request on the wire is
// the one WinINet sends for the same call: HTTP/1.0, the same header lines in
// the same order, no other header. Proxies come from the usual environment
// variables (http_proxy, https_proxy, no_proxy), as WinINet takes the
// system's settings. libcurl (and the TLS, LDAP, SSH and Kerberos libraries
// it brings: 30 shared libraries, about 8 MB of resident memory once
// initialised) is loaded by the first fetch, not at start-up: a window whose
// version check is off never loads it, and the check loads it on its own
// thread, in the background.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/encoding.h"
#include "platform/page_fetch.h"

namespace platform {

namespace {

// The libcurl functions the fetch calls, found in the library loaded by the
// first fetch; all null when it cannot be loaded (the fetch then receives
// nothing). The library stays loaded until the process ends.
struct Curl {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
};

template <typename F>
bool find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

Curl loadCurl() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) return {};
  Curl c;
  if (find(library, "curl_global_init", c.global_init) && find(library, "curl_easy_init", c.easy_init) &&
      find(library, "curl_easy_cleanup", c.easy_cleanup) && find(library, "curl_easy_reset", c.easy_reset) &&
      find(library, "curl_easy_setopt", c.easy_setopt) && find(library, "curl_easy_perform", c.easy_perform) &&
      find(library, "curl_easy_getinfo", c.easy_getinfo) && find(library, "curl_slist_append", c.slist_append) &&
      find(library, "curl_slist_free_all", c.slist_free_all) && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
    return c;
  dlclose(library);
  return {};
}

// The one easy handle of the process, opened by the first fetch, reset for
// every fetch; it keeps libcurl's caches between fetches.
class Session {
 public:
  ~Session() {
    if (curl_) api_.easy_cleanup(curl_);
  }
  const Curl& api() const { return api_; }
  CURL* get() {
    if (!curl_) {
      std::call_once(loaded_, [this] { api_ = loadCurl(); });
      if (api_.easy_init) curl_ = api_.easy_init();
    } else {
      api_.easy_reset(curl_);
    }
    return curl_;
  }

 private:
  std::once_flag loaded_;
  Curl api_;
  CURL* curl_ = nullptr;
};
Session g_session;

struct Transfer {
  const PageRequest* request = nullptr;
  std::string body;
  std::string contentLength;
  bool sized = false;
  bool tooLarge = false;  // the body passed maxBodyBytes: the transfer was ended
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  constexpr std::string_view kName = "content-length:";
  if (line.size() > kName.size()) {
    bool match = true;
    for (size_t i = 0; i < kName.size() && match; ++i)
      match = (line[i] | 0x20) == kName[i] || (kName[i] == ':' && line[i] == ':');
    if (match) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
      t->contentLength = std::string(value);
    }
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->sized) {
    // libcurl hands the body over in its own pieces; the announced length
    // only tells how much room to make.
    t->body.reserve(t->request->readBufferSize(t->contentLength));
    t->sized = true;
  }
  const size_t limit = t->request->maxBodyBytes;
  if (limit > 0 && t->body.size() + size * count > limit) {
    t->tooLarge = true;
    return 0;  // ends the transfer
  }
  t->body.append(data, size * count);
  return size * count;
}

// WinINet follows 301, 302, 303 and 307 (not 308) by itself; we follow at
// most this many in a row and then return the last answer's body.
constexpr int kRedirectLimit = 20;

bool followed(long status) { return status == 301 || status == 302 || status == 303 || status == 307; }

// Splits "scheme://[user[:password]@]host[:port]/object" without decoding.
struct UrlParts {
  std::string scheme, host, object;
};
bool splitUrl(const std::string& url, UrlParts& parts) {
  const size_t colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return false;
  parts.scheme = url.substr(0, colon);
  for (auto& c : parts.scheme) c = static_cast<char>(c | 0x20);
  const size_t hostStart = colon + 3;
  size_t hostEnd = url.find_first_of("/?", hostStart);
  if (hostEnd == std::string::npos) hostEnd = url.size();
  std::string authority = url.substr(hostStart, hostEnd - hostStart);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.empty()) return false;
  parts.host = authority;
  parts.object = url.substr(hostEnd);
  if (parts.object.empty() || parts.object[0] != '/') parts.object.insert(0, "/");
  return true;
}

// The Host line names the port only when it is not the scheme's own.
std::string hostLine(const UrlParts& url) {
  std::string host = url.host;
  const std::string defaultPort = url.scheme == "https" ? ":443" : ":80";
  if (host.size() > defaultPort.size() && host.compare(host.size() - defaultPort.size(), std::string::npos,
                                                       defaultPort) == 0)
    host.resize(host.size() - defaultPort.size());
  return "Host: " + host;
}

}  // namespace

std::string fetchPage(const PageRequest& request) {
  UrlParts url;
  if (!splitUrl(request.url, url) || (url.scheme != "http" && url.scheme != "https")) return {};
  std::string address = request.url;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(request.totalTimeoutMs);
  for (int hop = 0;; ++hop) {
    // Every hop gets what is left of the whole fetch's time.
    long leftMs = 0;
    if (request.totalTimeoutMs > 0) {
      leftMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (leftMs <= 0) return {};
    }
    Transfer t;
    t.request = &request;
    CURL* curl = g_session.get();
    if (!curl) return {};
    const Curl& api = g_session.api();
    const std::string utf8Url = gbkToUtf8(address);
    api.easy_setopt(curl, CURLOPT_URL, utf8Url.c_str());
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The first request is HTTP/1.0; WinINet makes the requests that follow
    // a redirect as HTTP/1.1, with its header lines in another order.
    api.easy_setopt(curl, CURLOPT_HTTP_VERSION, hop == 0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                    leftMs > 0 ? std::min(leftMs, static_cast<long>(request.connectTimeoutMs))
                                : static_cast<long>(request.connectTimeoutMs));
    if (leftMs > 0) api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, leftMs);
    // An announced length over the limit is refused before any body byte.
    if (request.maxBodyBytes > 0)
      api.easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    // A transfer that moves no byte for this long is given up, whether it
    // waits for the answer or reads it.
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                    static_cast<long>((std::max(request.sendTimeoutMs, request.receiveTimeoutMs) + 999) / 1000));
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &t);

    // Every header line is ours: libcurl's own Host, Accept and User-Agent
    // lines are replaced. The caller's extra headers and its accept type
    // both ask for "*/*", which WinINet sends as one line.
    const std::vector<std::string> lines =
        hop == 0 ? std::vector<std::string>{hostLine(url), "User-Agent: " + request.userAgent, "Accept: */*"}
                 : std::vector<std::string>{"User-Agent: " + request.userAgent, "Accept: */*", hostLine(url)};
    curl_slist* headers = nullptr;
    for (const std::string& line : lines) headers = api.slist_append(headers, line.c_str());
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = api.easy_perform(curl);
    api.slist_free_all(headers);
    long status = 0;
    char* location = nullptr;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return {};
    // A fetch cut by its deadline is never taken as a whole answer (curl may
    // end it a moment before the deadline by this clock).
    if (code != CURLE_OK && request.totalTimeoutMs > 0 &&
        (code == CURLE_OPERATION_TIMEDOUT || Clock::now() >= deadline))
      return {};
    if (code != CURLE_OK || !followed(status) || !location || hop == kRedirectLimit) return t.body;
    address = utf8ToGbk(location);
    if (!splitUrl(address, url) || (url.scheme != "http" && url.scheme != "https")) return t.body;
  }
}

}  // namespace platform
