#include "downlib/proxy_tunnel.h"

#include <chrono>

#include "downlib/http_header.h"
#include "downlib/http_request.h"
#include "downlib/log_text.h"

namespace dl {

std::string tunnelRequest(std::string_view authority, std::string_view authorization) {
  std::string r = "CONNECT " + std::string(authority) + " HTTP/1.1\r\n";
  r += "Host: " + std::string(authority) + "\r\n";
  r += "User-Agent: " + userAgent() + "\r\n";
  if (!authorization.empty()) r += "Proxy-Authorization: " + std::string(authorization) + "\r\n";
  r += "Proxy-Connection: Keep-Alive\r\n\r\n";
  return r;
}

StatusLine readStatusLine(std::string_view header) {
  StatusLine out;
  const std::string_view line = header.substr(0, header.find("\r\n"));
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return out;
  const std::string_view rest = line.substr(blank + 1);
  const std::string_view digits = rest.substr(0, 3);
  if (digits.size() != 3 || (rest.size() > 3 && rest[3] != ' ')) return out;
  const std::optional<int64_t> status = parseDecimal(digits);
  if (!status) return out;
  out.status = static_cast<int>(*status);
  if (rest.size() > 4) out.reason = std::string(rest.substr(4));
  return out;
}

OpenResult openProxyTunnel(platform::TcpSocket& socket, const ProxyServer& proxy, std::string_view authority,
                           ConnectionContext& context, const platform::StopCheck& stop) {
  const std::string request = tunnelRequest(authority, proxy.authorization);
  context.log(1, requestForLog(request));
  const int sent = socket.send(request, context.params().sendTimeout);
  if (sent != static_cast<int>(request.size())) {
    context.log(3, sent < 0 ? std::string(errorText(sent)) : "发送请求失败");
    return OpenResult::retry;
  }
  HttpHeaderReader reader;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(context.params().receiveTimeout);
  while (reader.state() == HttpHeaderReader::State::needMore) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    char c;
    const int n = left <= 0 ? platform::kSocketReceiveTimedOut : socket.receive(&c, 1, static_cast<int>(left), stop);
    if (n == platform::kSocketStopped) return OpenResult::retry;
    if (n <= 0) {
      context.log(3, std::string(errorText(n)));
      return OpenResult::retry;
    }
    reader.feed(std::string_view(&c, 1));
  }
  if (reader.state() == HttpHeaderReader::State::tooLong) {
    context.log(3, "HTTP返回头部信息过长");
    return OpenResult::fail;
  }
  context.log(2, responseForLog(std::string(reader.header())));
  const StatusLine answer = readStatusLine(reader.header());
  if (answer.status != 200) {
    context.log(3, format("代理服务器拒绝建立到 [%.*s] 的隧道: %d %s", static_cast<int>(authority.size()),
                          authority.data(), answer.status, answer.reason.c_str()));
    context.noteCause(kCauseProxyRefused);
    return OpenResult::fail;
  }
  return OpenResult::ok;
}

}  // namespace dl
