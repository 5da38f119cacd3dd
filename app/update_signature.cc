/*
 * Checks detached Ed25519 signatures with libsodium and turns a hex public key into bytes; each
 * verification first needs sodiumReady to succeed.
 */
#include "app/update_signature.h"

#include <sodium.h>

#include "text/ascii.h"

namespace app {

bool sodiumReady() {
  // The function-local static runs sodium_init once and keeps its outcome.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool signatureMatches(std::string_view fileBytes, std::string_view signature, std::string_view publicKey) {
  if (!sodiumReady() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(fileBytes.data()), fileBytes.size(),
                                     reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::optional<std::string> publicKeyFromHex(std::string_view hex) {
  // Exactly 64 digits; either letter case is accepted here.
  if (hex.size() != 2 * kPublicKeyBytes) return std::nullopt;
  return text::bytesFromHex(hex, text::HexDigits::anyCase);
}

}  // namespace app
