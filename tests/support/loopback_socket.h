#pragma once
// The few socket calls a test server needs, on the loopback address only:
// listen on a port the system picks, accept, receive and send with bounded
// waits. Handles are -1 when there is none.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testsupport {

using SocketHandle = intptr_t;

// A send that cannot go on for this long fails.
inline constexpr int kSendLimitMs = 10000;

// A listening socket on 127.0.0.1, port 0. -1 on failure; `port` is set.
SocketHandle listenOnLoopback(int& port);
// A connection, or -1 when none arrived within timeoutMs. Its sends give up
// after kSendLimitMs.
SocketHandle acceptWithin(SocketHandle listener, int timeoutMs);
// Bytes received (> 0), 0 when the peer closed, -1 on error, -2 on silence
// longer than timeoutMs.
int receiveWithin(SocketHandle s, char* buffer, size_t size, int timeoutMs);
bool sendAll(SocketHandle s, std::string_view bytes);
// Shuts both directions down (so a blocked peer sees the end) and closes.
void closeSocket(SocketHandle s);

}  // namespace testsupport
