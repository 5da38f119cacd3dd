#pragma once
// MMS over TCP: the layout of the commands the client sends and the bodies
// of the commands of the opening sequence.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dl {

// Command numbers, both directions.
enum MmsCommand : uint32_t {
  kMmsConnect = 0x01,          // client: connect; server: connect answer
  kMmsTransport = 0x02,        // client: transport; server: transport accepted
  kMmsTransportRefused = 0x03,
  kMmsPacketsFollow = 0x05,    // server: media packets follow
  kMmsOpenFile = 0x05,         // client: open a file
  kMmsFileOpened = 0x06,
  kMmsStartPackets = 0x07,
  kMmsHeaderAccepted = 0x11,
  kMmsRequestHeader = 0x15,
  kMmsKeepAlive = 0x1B,
  kMmsEndOfStream = 0x1E,
  kMmsNewHeader = 0x20,
  kMmsStreamsSelected = 0x21,
  kMmsFileNeedsAuth = 26,
  kMmsFileNeedsLicense = 34,
  kMmsSelectStreams = 0x33,
};

inline constexpr uint32_t kMmsSignature = 0xB00BFACE;
inline constexpr uint32_t kMmsProtocolTag = 0x20534D4D;  // "MMS "
inline constexpr size_t kMmsCommandHeaderSize = 48;

// An mms:// or mmst:// address taken apart: scheme before "://", user and
// password before "@" (separated by ":"), the host (in brackets for an IPv6
// literal), a port after ":", the path from the first "/" (or ";", then
// prefixed with "/"); an empty path is "/". nullopt when malformed.
struct MmsAddress {
  std::string scheme, user, password, host, path;
  int port = -1;
};
std::optional<MmsAddress> splitMmsAddress(std::string_view url);

// A whole command: the 48-byte header and the body, little-endian.
std::string buildMmsCommand(uint32_t command, uint32_t arg1, uint32_t arg2, std::string_view body,
                            uint32_t sequence);

// Little-endian pieces of command bodies.
void putLe16(std::string& out, uint32_t value);
void putLe32(std::string& out, uint32_t value);
uint32_t readLe16(std::string_view bytes, size_t at);
uint32_t readLe32(std::string_view bytes, size_t at);

// GBK text as UTF-16LE, without a terminator.
std::string utf16le(std::string_view gbk);

// A client identifier: 36 characters of 0-9A-F with '-' at 8, 13, 18, 23.
std::string mmsClientId(uint32_t seed);

// Bodies of the opening sequence.
std::string mmsConnectBody(std::string_view clientId, std::string_view host);
std::string mmsTransportBody();
std::string mmsOpenFileBody(std::string_view path);
std::string mmsHeaderRequestBody();
// Packets from `packet` on; -1 for "from wherever the server stands" (after
// a new header).
std::string mmsStartPacketsBody(int64_t packet);

}  // namespace dl
