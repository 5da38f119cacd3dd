#include "downlib/http_session.h"

#include <algorithm>

#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/schemes.h"
#include "platform/files.h"

namespace dl {

namespace {

// The most idle connections a task without a pool of its caller's keeps.
constexpr int kMaxIdleConnections = 8;

// What else than the server decides whether a kept connection may carry a
// task's request: the proxy it goes through and the roots its certificate
// was checked against (the file's text, or its name when it cannot be read,
// which then fails every handshake anyway).
std::string routeKey(const ProxyRoute& route, const TaskParam& param) {
  std::string key = "|proxy:";
  if (route.mode == ProxyMode::tunnel) {
    key += route.server.host + ":" + std::to_string(route.server.port) + "|" + route.server.authorization;
  }
  key += "|roots:";
  if (!param.caCertificateFile.empty()) {
    const std::optional<std::string> pem = platform::readFile(param.caCertificateFile);
    key += pem ? *pem : "unreadable " + param.caCertificateFile;
  }
  return key;
}

}  // namespace

HttpSession::HttpSession(const TaskParam& param, const UrlParts& url)
    : route_(chooseProxy(param.proxy, param.ignoreProxyEnvironment ? ProxyEnvironment() : readProxyEnvironment(),
                         url.secure, hostName(url.hostPart))),
      target_(initialHttpTarget(url, route_.mode == ProxyMode::absoluteForm, param.referer, param.headers)),
      urlPort_(url.port),
      keepsConnections_(route_.mode != ProxyMode::absoluteForm),
      // A task whose proxy setting cannot be read fails rather than go
      // direct: it takes no connection from a pool, which may hold direct ones.
      sharedPool_(param.connectionPool != nullptr && route_.unreadable.empty()),
      pool_(sharedPool_ ? param.connectionPool
                        : std::make_shared<ConnectionPool>(
                              static_cast<size_t>(std::clamp(param.connectionCount, 1, kMaxIdleConnections)))),
      routeKey_(keepsConnections_ ? routeKey(route_, param) : std::string()) {
  if (route_.mode == ProxyMode::absoluteForm) target_.proxyAuthorization = route_.server.authorization;
}

void HttpSession::stopKeepingConnections(ConnectionContext& context, const std::string& why) {
  if (keepsConnections_.exchange(false)) {
    context.log(2, format("服务器不支持在保持的连接上分段下载 (%s), 以后每段用一个新连接", why.c_str()));
  }
  // The connections of other tasks in a shared pool are theirs to judge.
  if (!sharedPool_) pool_->clear();
}

void HttpSession::stopAskingAhead(ConnectionContext& context, bool silent) {
  if (!asksAhead_.exchange(false)) return;
  if (silent) {
    context.log(2, format("服务器在%d秒内没有回答提前发出的请求, 以后每个请求等上一个回应结束再发",
                          kAheadAnswerWaitMs / 1000));
  } else {
    context.log(2, "服务器关闭了连接而没有回答提前发出的请求, 以后每个请求等上一个回应结束再发");
  }
}

std::string HttpSession::poolKey(const HttpTarget& t) const {
  return std::string(httpScheme(t.secure)) + t.host + routeKey_;
}

void HttpSession::setValidator(const HttpResponse& first) {
  std::lock_guard<std::mutex> lock(mutex_);
  etag_ = first.etag;
  lastModified_ = first.etag ? std::nullopt : first.lastModified;
}

std::string HttpSession::validator() {
  std::lock_guard<std::mutex> lock(mutex_);
  return etag_ ? *etag_ : lastModified_.value_or("");
}

bool HttpSession::sameVersion(const HttpResponse& later) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (etag_) return !later.etag || *later.etag == *etag_;
  if (lastModified_) return !later.lastModified || *later.lastModified == *lastModified_;
  return true;
}

}  // namespace dl
