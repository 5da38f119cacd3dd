// The page fetch through WinINet: one session for the process, a connection
// and a request per fetch; a fetch that may be cancelled on a helper thread.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "platform/page_fetch.h"

namespace platform {

namespace {

class InetHandle {
 public:
  explicit InetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InetHandle() { reset(); }
  InetHandle(const InetHandle&) = delete;
  InetHandle& operator=(const InetHandle&) = delete;
  void reset(HINTERNET h = nullptr) {
    if (h_) InternetCloseHandle(h_);
    h_ = h;
  }
  HINTERNET get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }

 private:
  HINTERNET h_;
};

// Opened by the first fetch (under the mutex: fetches may run on several
// threads) and closed by the system when the process ends: a fetch that has
// been abandoned may still use it while the process ends. No proxy of the
// program's own is configured, so the session is opened for direct access
// and then told to use the system's preconfigured settings.
HINTERNET g_session = nullptr;
std::mutex& sessionMutex() {
  static std::mutex& m = *new std::mutex;  // never destroyed, for the same reason
  return m;
}

// The session, opened on first use; nullptr when it cannot be opened (the
// next fetch tries again).
HINTERNET session(const std::string& userAgent) {
  std::lock_guard<std::mutex> lock(sessionMutex());
  if (!g_session) {
    g_session = InternetOpenW(gbkToWide(userAgent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    if (!g_session) return nullptr;
    DWORD retries = 1;
    InternetSetOptionW(g_session, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof retries);
  }
  return g_session;
}

void setTimeout(HINTERNET h, DWORD option, int ms) {
  DWORD value = static_cast<DWORD>(ms);
  InternetSetOptionW(h, option, &value, sizeof value);
}

// The parts of a URL, as the system's splitter gives them, unencoded.
struct UrlParts {
  INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
  std::wstring host, user, password, object;
  INTERNET_PORT port = 0;
};

bool splitUrl(const std::wstring& url, UrlParts& parts) {
  const DWORD size = static_cast<DWORD>(url.size() + 1);
  std::vector<wchar_t> host(size), user(size), password(size), path(size), extra(size);
  URL_COMPONENTSW c{};
  c.dwStructSize = sizeof c;
  c.lpszHostName = host.data();
  c.dwHostNameLength = size;
  c.lpszUserName = user.data();
  c.dwUserNameLength = size;
  c.lpszPassword = password.data();
  c.dwPasswordLength = size;
  c.lpszUrlPath = path.data();
  c.dwUrlPathLength = size;
  c.lpszExtraInfo = extra.data();
  c.dwExtraInfoLength = size;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &c)) return false;
  parts.scheme = c.nScheme;
  parts.host = host.data();
  parts.user = user.data();
  parts.password = password.data();
  parts.object = std::wstring(path.data()) + extra.data();
  parts.port = c.nPort;
  return true;
}

// What is left of the whole fetch's time; WinINet's own time-outs are
// shortened to it before every step, so no step outlives the deadline.
class Deadline {
 public:
  Deadline(int totalMs, const FetchCancel* cancel)
      : limited_(totalMs > 0),
        end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(totalMs)),
        cancel_(cancel) {}
  // Also once the fetch has been cancelled: nothing after that counts.
  bool passed() const {
    return (limited_ && std::chrono::steady_clock::now() >= end_) || (cancel_ && cancel_->cancelled());
  }
  // `ms`, or what is left when that is less (at least 1 ms).
  int cap(int ms) const {
    if (!limited_) return ms;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::max<long long>(1, std::min<long long>(ms, left)));
  }

 private:
  bool limited_;
  std::chrono::steady_clock::time_point end_;
  const FetchCancel* cancel_;
};

// The body of the request `req`, read until its end, a failed read, the
// deadline or the limit (the last two: nothing).
std::string readBody(HINTERNET req, const PageRequest& request, const Deadline& deadline);

// The fetch itself, on the calling thread.
std::string fetchHere(const PageRequest& request);

// A fetch that may be cancelled runs on a helper thread of its own. A
// blocking WinINet call does not always end when its handle is closed under
// it (Wine's waits for its time-out), so the caller waits for the helper's
// answer or the cancel, whichever comes first; after a cancel the helper is
// left to end by itself, within the fetch's own time-outs. It holds all it
// uses (its copy of the request, its handles, its answer) and the session
// is never closed before the process ends, so nothing goes away under it.
struct Helped {
  PageRequest request;
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false, abandoned = false;
  std::string result;
};

std::string fetchOnHelper(const PageRequest& request) {
  auto job = std::make_shared<Helped>();
  job->request = request;
  job->request.cancel = nullptr;
  std::thread([job] {
    std::string result = fetchHere(job->request);
    std::lock_guard<std::mutex> lock(job->mutex);
    job->result = std::move(result);
    job->done = true;
    job->changed.notify_all();
  }).detach();
  FetchCancel::Interrupt wake(request.cancel, [job] {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->abandoned = true;
    job->changed.notify_all();
  });
  std::unique_lock<std::mutex> lock(job->mutex);
  job->changed.wait(lock, [&] { return job->done || job->abandoned; });
  return job->abandoned ? std::string() : std::move(job->result);
}

}  // namespace

std::string fetchPage(const PageRequest& request) {
  if (!request.cancel) return fetchHere(request);
  if (request.cancel->cancelled()) return {};
  return fetchOnHelper(request);
}

namespace {

std::string fetchHere(const PageRequest& request) {
  const Deadline deadline(request.totalTimeoutMs, request.cancel);
  std::string result;
  UrlParts url;
  if (!splitUrl(gbkToWide(request.url), url)) return result;
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
  if (url.scheme == INTERNET_SCHEME_HTTPS)
    flags |= INTERNET_FLAG_SECURE;
  else if (url.scheme != INTERNET_SCHEME_HTTP)
    return result;  // only the HTTP service can answer a GET

  HINTERNET sessionHandle = session(request.userAgent);
  if (!sessionHandle) return result;

  // The system's defaults wait a minute or more for a silent server.
  setTimeout(sessionHandle, INTERNET_OPTION_CONNECT_TIMEOUT, deadline.cap(request.connectTimeoutMs));
  setTimeout(sessionHandle, INTERNET_OPTION_SEND_TIMEOUT, deadline.cap(request.sendTimeoutMs));
  setTimeout(sessionHandle, INTERNET_OPTION_RECEIVE_TIMEOUT, deadline.cap(request.receiveTimeoutMs));
  InetHandle connection(InternetConnectW(sessionHandle, url.host.c_str(), url.port,
                                         url.user.empty() ? nullptr : url.user.c_str(),
                                         url.password.empty() ? nullptr : url.password.c_str(),
                                         INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return result;

  INTERNET_PROXY_INFO proxy{INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr};
  InternetSetOptionW(sessionHandle, INTERNET_OPTION_PROXY, &proxy, sizeof proxy);
  wchar_t empty[] = L"";
  InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_USERNAME, empty, 0);
  InternetSetOptionW(connection.get(), INTERNET_OPTION_PROXY_PASSWORD, empty, 0);

  const std::wstring object = url.object.substr(0, url.object.find(L'#'));
  const std::wstring acceptType = gbkToWide(request.acceptType);
  const wchar_t* acceptTypes[] = {acceptType.c_str(), nullptr};
  InetHandle req(HttpOpenRequestW(connection.get(), L"GET", object.c_str(), L"HTTP/1.0", nullptr, acceptTypes,
                                  flags, 0));
  if (!req) return result;
  return readBody(req.get(), request, deadline);
}

std::string readBody(HINTERNET req, const PageRequest& request, const Deadline& deadline) {
  std::string result;
  // Set on the request as well: not every WinINet hands the session's
  // values down to its requests.
  setTimeout(req, INTERNET_OPTION_CONNECT_TIMEOUT, deadline.cap(request.connectTimeoutMs));
  setTimeout(req, INTERNET_OPTION_SEND_TIMEOUT, deadline.cap(request.sendTimeoutMs));
  setTimeout(req, INTERNET_OPTION_RECEIVE_TIMEOUT, deadline.cap(request.receiveTimeoutMs));
  std::wstring headers = gbkToWide(request.extraHeaders);
  if (!HttpSendRequestW(req, headers.c_str(), static_cast<DWORD>(headers.size()), nullptr, 0))
    return result;
  if (deadline.passed()) return {};

  wchar_t length[16] = {};  // 32 bytes
  DWORD lengthBytes = sizeof length;
  std::string lengthText;
  if (HttpQueryInfoW(req, HTTP_QUERY_CONTENT_LENGTH, length, &lengthBytes, nullptr))
    for (const wchar_t* p = length; *p; ++p) lengthText += static_cast<char>(*p < 128 ? *p : '?');
  std::vector<char> buffer(request.readBufferSize(lengthText));
  // An announced length over the limit is refused before any body byte.
  if (request.maxBodyBytes > 0 && !lengthText.empty() &&
      std::strtoull(lengthText.c_str(), nullptr, 10) > request.maxBodyBytes)
    return {};

  for (;;) {
    setTimeout(req, INTERNET_OPTION_RECEIVE_TIMEOUT, deadline.cap(request.receiveTimeoutMs));
    // A read waits until it has filled the buffer; asking first what has
    // arrived keeps every read short, so the deadline is seen between them.
    DWORD available = 0;
    if (!InternetQueryDataAvailable(req, &available, 0, 0)) {
      if (deadline.passed()) return {};
      break;
    }
    if (available == 0) break;  // the whole body
    if (deadline.passed()) return {};
    DWORD got = 0;
    const DWORD want = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
    const bool read = InternetReadFile(req, buffer.data(), want, &got);
    if (read && got == 0) break;  // the whole body
    if (deadline.passed()) return {};
    if (!read) break;
    if (request.maxBodyBytes > 0 && result.size() + got > request.maxBodyBytes) return {};
    result.append(buffer.data(), got);
  }
  return result;
}

}  // namespace

}  // namespace platform
