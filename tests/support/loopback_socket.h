#pragma once
// The socket calls the test servers and their clients need, on the loopback
// address only, over the product's own socket seam (platform/socket.h): send
// everything, receive with a bounded wait, end a connection gently or with a
// reset. Test code above this header never includes a system socket header.
#include <cstddef>
#include <string_view>

#include "platform/socket.h"

namespace testsupport {

// A send that cannot go on for this long fails, so a client that stops
// reading cannot hold a server thread for ever.
inline constexpr int kSendLimitMs = 10000;

// Connects `socket` to 127.0.0.1:port. False on failure.
bool connectLoopback(platform::TcpSocket& socket, int port);

// Sends every byte; false when the peer is gone or stopped reading for
// kSendLimitMs.
bool sendAll(platform::TcpSocket& socket, std::string_view bytes);

// What receiveWithin answers besides a byte count.
inline constexpr int kPeerClosed = 0;
inline constexpr int kReceiveError = -1;  // a reset among them
inline constexpr int kSilence = -2;       // nothing for timeoutMs
// One receive of at most `size` bytes, waiting up to timeoutMs: the count
// (> 0), kPeerClosed, kReceiveError or kSilence; kSilence too when `stop`
// says stop.
int receiveWithin(platform::TcpSocket& socket, char* buffer, size_t size, int timeoutMs,
                  const platform::StopCheck& stop = {});

// Tells the peer the end of data, then closes: bytes this end has not read
// cannot turn the close into a reset.
void closeGently(platform::TcpSocket& socket);

// Closes with a reset (linger 0): the peer's next receive fails. Under Wine
// a linger-0 close reaches the peer only now and then, so the Windows build
// closes normally instead and the peer sees a plain end of data;
// resetReachesPeer() tells which.
void resetConnection(platform::TcpSocket& socket);
bool resetReachesPeer();

}  // namespace testsupport
