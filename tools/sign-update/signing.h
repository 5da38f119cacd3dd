#pragma once
// Keys and detached signatures for update executables (Ed25519, libsodium).
// A secret key file holds the 64-byte secret key as 128 hexadecimal digits
// and a line end; it stays with whoever publishes updates and is never
// committed. The program is built with the matching public key
// (MUXBRISK_UPDATE_PUBLIC_KEY, 64 hexadecimal digits).
#include <optional>
#include <string>
#include <string_view>

namespace signing {

struct KeyPair {
  std::string secretHex;  // 128 digits
  std::string publicHex;  // 64 digits
};

KeyPair newKeyPair();
// The public key that belongs to a secret key file's text; nullopt when the
// text is not a secret key.
std::optional<std::string> publicKeyOf(std::string_view secretKeyFileText);
// The 64-byte detached signature of `bytes`; nullopt for a bad key text.
std::optional<std::string> sign(std::string_view secretKeyFileText, std::string_view bytes);

}  // namespace signing
