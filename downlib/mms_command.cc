#include "downlib/mms_command.h"

#include <random>

#include "platform/encoding.h"

namespace dl {

// Only the low 16 bits of value are written, low byte first.
void putLe16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void putLe32(std::string& out, uint32_t value) {
  putLe16(out, value & 0xFFFF);
  putLe16(out, value >> 16);
}

// The caller must keep at+1 (at+3 for readLe32) inside b. Each byte is widened as unsigned, so
// high bytes do not sign-extend.
uint32_t readLe16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t readLe32(std::string_view b, size_t at) { return readLe16(b, at) | readLe16(b, at + 2) << 16; }

std::optional<MmsAddress> splitMmsAddress(std::string_view url) {
  MmsAddress a;
  const size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
  a.scheme = std::string(url.substr(0, scheme));
  std::string_view rest = url.substr(scheme + 3);
  const size_t pathAt = rest.find_first_of("/;");
  std::string_view authority = rest.substr(0, pathAt);
  if (pathAt == std::string_view::npos) {
    a.path = "/";
  } else {
    a.path = std::string(rest.substr(pathAt));
    if (a.path[0] == ';') a.path.insert(0, "/");
  }
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view credentials = authority.substr(0, at);
    const size_t colon = credentials.find(':');
    a.user = std::string(credentials.substr(0, colon));
    if (colon != std::string_view::npos) a.password = std::string(credentials.substr(colon + 1));
    authority.remove_prefix(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    a.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    const size_t colon = authority.find(':');
    a.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (a.host.empty()) return std::nullopt;
  if (!port.empty()) {
    int value = 0;
    for (char c : port) {
      // Checked before each multiply, so value never exceeds 655359 and cannot overflow; the check
      // after the loop catches the last digit.
      if (c < '0' || c > '9' || value > 65535) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 65535) return std::nullopt;
    a.port = value;
  }
  return a;
}

// Every field is 32-bit little-endian, and the body size is counted in 8-byte units rounded up. A
// 20-byte body gives units 3, so the fields hold 52, 7 and 5. The body is appended as given.
std::string buildMmsCommand(uint32_t command, uint32_t arg1, uint32_t arg2, std::string_view body,
                            uint32_t sequence) {
  const uint32_t length = static_cast<uint32_t>(body.size());
  const uint32_t units = (length + 7) / 8;
  std::string out;
  out.reserve(kMmsCommandHeaderSize + body.size());
  putLe32(out, 1);
  putLe32(out, kMmsSignature);
  putLe32(out, length + 32);
  putLe32(out, kMmsProtocolTag);
  putLe32(out, units + 4);
  putLe32(out, sequence);
  putLe32(out, 0);  // a 64-bit time stamp of 0
  putLe32(out, 0);
  putLe32(out, units + 2);
  putLe32(out, command | 0x30000);
  putLe32(out, arg1);
  putLe32(out, arg2);
  out.append(body);
  return out;
}

// Code points above 0xFFFF become a surrogate pair: U+1F600 gives 0xD83D then 0xDE00. With a
// 16-bit wchar_t none arise, and each unit is copied as it is.
std::string utf16le(std::string_view gbk) {
  std::string out;
  for (const wchar_t wc : platform::gbkToWide(gbk)) {
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      putLe16(out, 0xD800 + ((c - 0x10000) >> 10));
      putLe16(out, 0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      putLe16(out, c & 0xFFFF);
    }
  }
  return out;
}

// The same seed always gives the same id: 36 uppercase hex digits and dashes in 8-4-4-4-12 groups,
// drawn from std::mt19937.
std::string mmsClientId(uint32_t seed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::mt19937 random(seed);
  std::string id;
  for (int i = 0; i < 36; ++i) {
    id += (i == 8 || i == 13 || i == 18 || i == 23) ? '-' : kDigits[random() % 16];
  }
  return id;
}

namespace {

// UTF-16LE text after `zeros` zero bytes, padded with zeros to `length`.
std::string textBody(size_t zeros, std::string_view gbk, size_t length) {
  // At least two zero bytes always follow the text, so the result can exceed length. With 8 zeros,
  // a 10-byte text and length 64, the result is 64 bytes.
  std::string body(zeros, '\0');
  body += utf16le(gbk);
  body.resize(std::max(length, body.size() + 2), '\0');
  return body;
}

}  // namespace

std::string mmsConnectBody(std::string_view clientId, std::string_view host) {
  const std::string text =
      "NSPlayer/9.0.0.2980; {" + std::string(clientId) + "}; Host: " + std::string(host);
  // The padding target is the encoded text plus 8, so exactly 8 zero bytes follow the text.
  return textBody(0, text, utf16le(text).size() + 8);
}

std::string mmsTransportBody() {
  // The address and port in the transport text are not used by the server.
  return textBody(8, "\\\\127.0.0.1\\TCP\\1755", 64);
}

std::string mmsOpenFileBody(std::string_view path) {
  // Length is the path's UTF-16LE size plus 12, so 4 zero bytes follow the path after the 8
  // leading ones.
  return textBody(8, path, utf16le(path).size() + 12);
}

std::string mmsHeaderRequestBody() {
  std::string body;
  for (uint32_t word : {0u, 0x00800000u, 0xFFFFFFFFu, 0u, 0u, 0u, 0u, 0x40AC2000u, 2u, 0u}) putLe32(body, word);
  return body;
}

std::string mmsStartPacketsBody(int64_t packet) {
  std::string body(8, '\0');
  putLe32(body, 0xFFFFFFFF);
  // A negative packet is sent as 0xFFFFFFFF; any other value keeps its low 32 bits.
  putLe32(body, packet < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(packet));
  body += "\xFF\xFF\xFF";
  // The zero byte is appended on its own, because a NUL inside the literal would end the C string
  // that the append reads.
  body += '\0';
  putLe32(body, 4);
  return body;
}

}  // namespace dl
