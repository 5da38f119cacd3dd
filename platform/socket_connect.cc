// Connecting to the first of several addresses that answers: the same on
// every system, over TcpSocket::connect.
#include "platform/socket.h"

namespace platform {

int TcpSocket::connectFirst(const std::vector<std::string>& addresses, int port, int timeoutMs,
                            const StopCheck& stop, size_t* answered, const ConnectFailure& failed) {
  int result = kSocketFailed;
  for (size_t i = 0; i < addresses.size(); ++i) {
    result = connect(addresses[i], port, timeoutMs, stop);
    if (result == kSocketOk) {
      if (answered) *answered = i;
      return result;
    }
    if (result == kSocketStopped) return result;
    close();
    if (failed) failed(addresses[i], result);
  }
  return result;
}

}  // namespace platform
