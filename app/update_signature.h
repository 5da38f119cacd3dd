#pragma once
// Signed updates: a new executable runs only when its detached Ed25519
// signature (64 bytes, the file "update.exe.sig" beside it on the server)
// matches the public key built into the program.
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr size_t kSignatureBytes = 64;
inline constexpr size_t kPublicKeyBytes = 32;

// True only for a 64-byte signature of exactly these bytes made with the
// secret key of `publicKey` (32 bytes). An empty or malformed key, or a
// signature of any other length, never matches.
bool signatureMatches(std::string_view fileBytes, std::string_view signature, std::string_view publicKey);

// Whether libsodium is ready for use; the first call makes it so.
bool sodiumReady();

// 64 hexadecimal digits as the 32 key bytes; nullopt for anything else.
std::optional<std::string> publicKeyFromHex(std::string_view hex);

}  // namespace app
