// TLS through OpenSSL's libssl. The records travel through the inner stream
// by a BIO of our own, so time-outs, stop checks and result codes are the
// socket layer's; OpenSSL reads ahead into its own buffer, so one receive of
// the inner stream brings several records at a time. OpenSSL is loaded by the
// first handshake (posix/openssl_library.h); without it every handshake
// fails with the reason.
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

#include "platform/posix/openssl_library.h"
#include "platform/tls.h"
#include "platform/tls_counts.h"
#include "platform/tls_names.h"

namespace platform {

namespace {

using posix::OpenSslLibrary;

constexpr long kReadAheadBytes = 64 * 1024;

// BIO_clear_retry_flags and BIO_set_retry_read are these flag changes.
constexpr int kRetryFlags = BIO_FLAGS_RWS | BIO_FLAGS_SHOULD_RETRY;
constexpr int kRetryReadFlags = BIO_FLAGS_READ | BIO_FLAGS_SHOULD_RETRY;

// One context per set of extra roots: loading the system's roots costs
// milliseconds, and every connection of every task would pay it.
std::mutex gContextsMutex;
std::map<std::string, SSL_CTX*>& contexts() {
  static std::map<std::string, SSL_CTX*> map;
  return map;
}

// Sessions to resume: for each server (host and port) and context (the
// extra roots), the newest one a connection received, oldest first. A
// session keeps the verification of the connection that made it, so it is
// offered only to connections with the same name to check and the same
// roots. Few servers are met at a time: the oldest goes when the list is
// full.
constexpr size_t kKeptSessions = 16;
struct KeptSession {
  std::string key;
  SSL_SESSION* session;
};
std::mutex gSessionsMutex;
std::vector<KeptSession>& keptSessions() {
  static std::vector<KeptSession> list;
  return list;
}

std::string sessionKey(const SSL_CTX* ctx, const std::string& host, int port) {
  return std::to_string(reinterpret_cast<uintptr_t>(ctx)) + " " + std::to_string(port) + " " + host;
}

// Takes over `session` as the one to resume for `key`.
void keepSession(const OpenSslLibrary& api, const std::string& key, SSL_SESSION* session) {
  std::lock_guard<std::mutex> lock(gSessionsMutex);
  std::vector<KeptSession>& list = keptSessions();
  auto found = std::find_if(list.begin(), list.end(), [&](const KeptSession& k) { return k.key == key; });
  if (found != list.end()) {
    api.SSL_SESSION_free(found->session);
    list.erase(found);
  } else if (list.size() >= kKeptSessions) {
    api.SSL_SESSION_free(list.front().session);
    list.erase(list.begin());
  }
  list.push_back({key, session});
}

// Offers the session kept for `key` to `ssl`, if there is one still good.
void offerSession(const OpenSslLibrary& api, const std::string& key, SSL* ssl) {
  std::lock_guard<std::mutex> lock(gSessionsMutex);
  for (const KeptSession& k : keptSessions()) {
    if (k.key == key && api.SSL_SESSION_is_resumable(k.session) == 1) api.SSL_set_session(ssl, k.session);
  }
}

// Adds the certificates of PEM text to `store`; false when it holds none or
// one is malformed.
bool addPemRoots(const OpenSslLibrary& api, X509_STORE* store, const std::string& pem) {
  BIO* bio = api.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  int added = 0;
  bool good = true;
  while (X509* cert = api.PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (api.X509_STORE_add_cert(store, cert) == 1) ++added;
    api.X509_free(cert);
  }
  // The loop ends at the end of the text (no start line found) or at a bad
  // certificate.
  const unsigned long error = api.ERR_peek_last_error();
  if (error && !(ERR_GET_LIB(error) == ERR_LIB_PEM && ERR_GET_REASON(error) == PEM_R_NO_START_LINE)) good = false;
  api.ERR_clear_error();
  api.BIO_free(bio);
  return good && added > 0;
}

}  // namespace

class TlsStream::Backend {
 public:
  explicit Backend(std::unique_ptr<ByteStream> inner) : inner_(std::move(inner)) {}
  ~Backend() { release(); }

  TlsHandshake handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                         const StopCheck& stop, int port);
  int send(std::string_view bytes, int timeoutMs);
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop);
  void close() {
    release();
    inner_->close();
  }

  // A session the server gave, kept for later connections to it when this
  // connection resumes sessions and its certificate passed; 1: taken over.
  static int newSession(SSL* ssl, SSL_SESSION* session);

 private:
  static BIO_METHOD* method(const OpenSslLibrary& api);
  static int bioRead(BIO* bio, char* buffer, size_t size, size_t* done);
  static int bioWrite(BIO* bio, const char* bytes, size_t size, size_t* done);
  static long bioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

  // The socket-layer code behind a failed SSL call: what the inner stream
  // said last, or kSocketClosedByPeer after the peer's close_notify.
  int failureCode(int sslResult);

  // Frees the connection (and the BIO). OpenSSL takes a connection ended
  // without close_notify for a broken one and no longer resumes its session;
  // one that met no protocol error is taken for closed, so that its session
  // (or the one it resumed) stays good.
  void release() {
    if (!ssl_) return;
    if (!brokenTls_) api_->SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN);
    api_->SSL_free(ssl_);
    ssl_ = nullptr;
  }

  std::unique_ptr<ByteStream> inner_;
  const OpenSslLibrary* api_ = nullptr;  // set by the handshake, with ssl_
  SSL* ssl_ = nullptr;
  std::string sessionKey_;  // of the sessions this connection resumes and keeps; empty: none
  // The waits of the call in progress, for the BIO.
  int readTimeoutMs_ = 0;
  int writeTimeoutMs_ = 0;
  const StopCheck* stop_ = nullptr;
  std::chrono::steady_clock::time_point deadline_{};  // of the handshake; else unset
  int lastCode_ = kSocketOk;
  bool brokenTls_ = false;  // a handshake that failed, or a protocol error since
  bool noWait_ = false;  // the BIO answers "later" instead of waiting for the inner stream
};

namespace {

SSL_CTX* contextFor(const OpenSslLibrary& api, const std::string& extraRootsPem, std::string& error) {
  std::lock_guard<std::mutex> lock(gContextsMutex);
  auto found = contexts().find(extraRootsPem);
  if (found != contexts().end()) return found->second;
  SSL_CTX* ctx = api.SSL_CTX_new(api.TLS_client_method());
  if (!ctx) {
    error = "the TLS library could not be set up";
    return nullptr;
  }
  // SSL_CTX_set_min_proto_version, SSL_CTX_set_read_ahead and
  // SSL_CTX_set_mode are these controls.
  api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  api.SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  api.SSL_CTX_set_default_verify_paths(ctx);
  api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_READ_AHEAD, 1, nullptr);
  api.SSL_CTX_set_default_read_buffer_len(ctx, kReadAheadBytes);
  api.SSL_CTX_ctrl(ctx, SSL_CTRL_MODE, SSL_MODE_AUTO_RETRY, nullptr);
  // New sessions go to newSession (TLS 1.3 sends them after the handshake,
  // with the first records read), not to a cache of the context's own.
  // SSL_CTX_set_session_cache_mode is this control.
  api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_SESS_CACHE_MODE, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE,
                   nullptr);
  api.SSL_CTX_sess_set_new_cb(ctx, TlsStream::Backend::newSession);
  if (!extraRootsPem.empty() && !addPemRoots(api, api.SSL_CTX_get_cert_store(ctx), extraRootsPem)) {
    api.SSL_CTX_free(ctx);
    error = "the CA certificate file holds no readable PEM certificate";
    return nullptr;
  }
  contexts().emplace(extraRootsPem, ctx);
  return ctx;
}

// The reason for a verification result, in the words the log shows.
std::string verifyReason(const OpenSslLibrary& api, long result) {
  switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "certificate is for another host name";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "self-signed certificate / issuer not trusted";
    case X509_V_ERR_CERT_REVOKED:
      return "certificate has been revoked";
    default:
      return std::string("certificate not accepted: ") + api.X509_verify_cert_error_string(result);
  }
}

// An IPv4 address, or an IPv6 one (written without its brackets).
bool isAddressLiteral(const std::string& host) {
  return isDottedAddress(host) || host.find(':') != std::string::npos;
}

}  // namespace

int TlsStream::Backend::newSession(SSL* ssl, SSL_SESSION* session) {
  const OpenSslLibrary& api = *posix::openSsl();
  const auto* self = static_cast<const Backend*>(api.SSL_get_ex_data(ssl, 0));
  if (!self || self->sessionKey_.empty() || api.SSL_get_verify_result(ssl) != X509_V_OK) return 0;
  keepSession(api, self->sessionKey_, session);
  return 1;
}

BIO_METHOD* TlsStream::Backend::method(const OpenSslLibrary& api) {
  static BIO_METHOD* m = [&api] {
    BIO_METHOD* made = api.BIO_meth_new(api.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "muxbrisk stream");
    if (!made) return made;
    api.BIO_meth_set_read_ex(made, bioRead);
    api.BIO_meth_set_write_ex(made, bioWrite);
    api.BIO_meth_set_ctrl(made, bioControl);
    return made;
  }();
  return m;
}

int TlsStream::Backend::bioRead(BIO* bio, char* buffer, size_t size, size_t* done) {
  // The library is loaded: this BIO exists only once a handshake began.
  const OpenSslLibrary& api = *posix::openSsl();
  auto* self = static_cast<Backend*>(api.BIO_get_data(bio));
  api.BIO_clear_flags(bio, kRetryFlags);
  if (self->noWait_) {
    api.BIO_set_flags(bio, kRetryReadFlags);
    return 0;
  }
  int timeout = self->readTimeoutMs_;
  if (self->deadline_ != std::chrono::steady_clock::time_point{}) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(self->deadline_ -
                                                                            std::chrono::steady_clock::now());
    timeout = static_cast<int>(std::max<int64_t>(0, left.count()));
    if (timeout == 0) {
      self->lastCode_ = kSocketReceiveTimedOut;
      return 0;
    }
  }
  static const StopCheck never = [] { return false; };
  const int n = self->inner_->receive(buffer, size, timeout, self->stop_ ? *self->stop_ : never);
  if (n <= 0) {
    self->lastCode_ = n == 0 ? kSocketClosedByPeer : n;
    return 0;
  }
  *done = static_cast<size_t>(n);
  return 1;
}

int TlsStream::Backend::bioWrite(BIO* bio, const char* bytes, size_t size, size_t* done) {
  const OpenSslLibrary& api = *posix::openSsl();
  auto* self = static_cast<Backend*>(api.BIO_get_data(bio));
  api.BIO_clear_flags(bio, kRetryFlags);
  const int n = self->inner_->send(std::string_view(bytes, size), self->writeTimeoutMs_);
  if (n <= 0) {
    self->lastCode_ = n == 0 ? kSocketFailed : n;
    return 0;
  }
  *done = static_cast<size_t>(n);
  return 1;
}

int TlsStream::Backend::failureCode(int sslResult) {
  const int error = api_->SSL_get_error(ssl_, sslResult);
  api_->ERR_clear_error();
  if (error == SSL_ERROR_SSL) brokenTls_ = true;
  if (error == SSL_ERROR_ZERO_RETURN) return kSocketClosedByPeer;
  return lastCode_ != kSocketOk ? lastCode_ : kSocketFailed;
}

TlsHandshake TlsStream::Backend::handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                                           const StopCheck& stop, int port) {
  // OpenSSL would take a name with a NUL byte as no name to check.
  if (!isCheckableHostName(host)) {
    return {TlsHandshakeResult::certificateRefused, "certificate is for another host name"};
  }
  std::string error;
  const OpenSslLibrary* api = posix::openSsl(&error);
  if (!api) return {TlsHandshakeResult::failed, error};
  SSL_CTX* ctx = contextFor(*api, extraRootsPem, error);
  if (!ctx) return {TlsHandshakeResult::failed, error};
  api_ = api;
  ssl_ = api->SSL_new(ctx);
  BIO_METHOD* bioMethod = method(*api);
  BIO* bio = ssl_ && bioMethod ? api->BIO_new(bioMethod) : nullptr;
  if (!bio) return {TlsHandshakeResult::failed, "the TLS library could not be set up"};
  api->BIO_set_data(bio, this);
  api->BIO_set_init(bio, 1);
  api->SSL_set_bio(ssl_, bio, bio);
  // The name (or address) the certificate must carry; a name also goes in
  // the hello, so that a server of several sites picks this one's.
  X509_VERIFY_PARAM* param = api->SSL_get0_param(ssl_);
  // The rules of tls_names.h: subject alternative names only, a wildcard
  // only as a whole label (OpenSSL wants two labels after it by itself).
  api->X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS |
                                                  X509_CHECK_FLAG_NEVER_CHECK_SUBJECT);
  // OpenSSL refuses a name it cannot check (a NUL inside, an address it
  // cannot read) and then checks none: the handshake must not go on.
  const bool nameSet = isAddressLiteral(host)
                           ? api->X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                           : api->X509_VERIFY_PARAM_set1_host(param, host.data(), host.size()) == 1;
  if (!nameSet) return {TlsHandshakeResult::certificateRefused, "the server's name cannot be checked"};
  if (!isAddressLiteral(host)) {
    // SSL_set_tlsext_host_name is this control.
    api->SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
  }
  if (port > 0) {
    sessionKey_ = sessionKey(ctx, host, port);
    api->SSL_set_ex_data(ssl_, 0, this);
    offerSession(*api, sessionKey_, ssl_);
  }
  stop_ = &stop;
  readTimeoutMs_ = writeTimeoutMs_ = timeoutMs;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  lastCode_ = kSocketOk;
  const int r = api->SSL_connect(ssl_);
  deadline_ = {};
  stop_ = nullptr;
  if (r == 1) {
    const bool resumed = api->SSL_session_reused(ssl_) == 1;
    countTlsHandshake(resumed);
    return {TlsHandshakeResult::ok, {}, resumed};
  }
  brokenTls_ = true;
  const long verified = api->SSL_get_verify_result(ssl_);
  const unsigned long sslError = api->ERR_peek_last_error();
  api->ERR_clear_error();
  if (verified != X509_V_OK) return {TlsHandshakeResult::certificateRefused, verifyReason(*api, verified)};
  switch (lastCode_) {
    case kSocketOk:
      break;
    case kSocketStopped:
      return {TlsHandshakeResult::stopped, "stopped during the TLS handshake"};
    case kSocketReceiveTimedOut:
    case kSocketWaitTimedOut:
      return {TlsHandshakeResult::timedOut, "no answer to the TLS handshake in time"};
    default:
      // A close, a reset or another socket error: the server went away.
      return {TlsHandshakeResult::cutShort, "the server closed the connection during the TLS handshake"};
  }
  char text[256] = "unknown error";
  if (sslError) api->ERR_error_string_n(sslError, text, sizeof text);
  return {TlsHandshakeResult::failed, std::string("TLS handshake failed: ") + text};
}

int TlsStream::Backend::send(std::string_view bytes, int timeoutMs) {
  if (!ssl_) return kSocketFailed;
  writeTimeoutMs_ = timeoutMs;
  lastCode_ = kSocketOk;
  size_t written = 0;
  if (bytes.empty()) return 0;
  if (api_->SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) == 1) return static_cast<int>(written);
  return failureCode(0);
}

int TlsStream::Backend::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  if (!ssl_) return kSocketFailed;
  readTimeoutMs_ = idleTimeoutMs;
  stop_ = &stop;
  lastCode_ = kSocketOk;
  size_t total = 0;
  size_t got = 0;
  int result = api_->SSL_read_ex(ssl_, buffer, size, &got);
  // One record at a time comes out of SSL_read: take the whole records
  // already read ahead, without waiting for more, so that the caller gets
  // large pieces.
  noWait_ = true;
  while (result == 1) {
    total += got;
    if (total == size) break;
    result = api_->SSL_read_ex(ssl_, buffer + total, size - total, &got);
  }
  noWait_ = false;
  stop_ = nullptr;
  if (total > 0) return static_cast<int>(total);
  return failureCode(result);
}

TlsStream::TlsStream(std::unique_ptr<ByteStream> inner) : backend_(std::make_unique<Backend>(std::move(inner))) {}
TlsStream::~TlsStream() = default;

TlsHandshake TlsStream::handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                                  const StopCheck& stop, int port) {
  return backend_->handshake(host, extraRootsPem, timeoutMs, stop, port);
}
int TlsStream::send(std::string_view bytes, int timeoutMs) { return backend_->send(bytes, timeoutMs); }
int TlsStream::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  return backend_->receive(buffer, size, idleTimeoutMs, stop);
}
void TlsStream::close() { backend_->close(); }

}  // namespace platform
