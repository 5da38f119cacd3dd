#pragma once
// The few socket calls the test servers need, on loopback only: BSD sockets
// on POSIX systems, Winsock on Windows. Test code above this header never
// includes a system socket header.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// A socket handle; kNoSocket when there is none.
using SocketId = intptr_t;
inline constexpr SocketId kNoSocket = -1;

// A listening TCP socket on 127.0.0.1 with a port chosen by the system.
// Sets port; kNoSocket on failure.
SocketId listenLoopback(uint16_t& port);

// A client connection to 127.0.0.1:port; kNoSocket on failure.
SocketId connectLoopback(uint16_t port);
// The same from another loopback address, 127.0.0.<sourceHost> (a peer that
// is not the one a client talks to, still on the loopback network).
SocketId connectLoopbackFrom(uint8_t sourceHost, uint16_t port);

// Waits up to timeoutMs for a connection; kNoSocket when none came.
SocketId acceptWithin(SocketId listener, int timeoutMs);

// Waits up to timeoutMs for data or the peer's end. True when a receive
// would not block.
bool readableWithin(SocketId s, int timeoutMs);

// One receive of at most room bytes: the count, 0 when the peer closed,
// -1 on an error (a reset among them).
long receiveSome(SocketId s, char* into, size_t room);

// Sends everything; false when the peer is gone.
bool sendAll(SocketId s, std::string_view bytes);

// Sends every small write at once rather than gathering them.
void sendImmediately(SocketId s);

// Closes normally (the peer reads the end of data).
void closeSocket(SocketId s);

// Closes with a reset (linger 0): the peer's next receive fails. Wine
// closes the host's socket normally whatever the linger, so there the peer
// sees a plain end of data; resetReachesPeer() tells which.
void resetSocket(SocketId s);
bool resetReachesPeer();

}  // namespace testsupport
