#include "app/update_signature.h"

#include <sodium.h>

#include "text/ascii.h"

namespace app {

bool signatureMatches(std::string_view fileBytes, std::string_view signature, std::string_view publicKey) {
  static const bool ready = sodium_init() >= 0;
  if (!ready || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(fileBytes.data()), fileBytes.size(),
                                     reinterpret_cast<const unsigned char*>(publicKey.data())) == 0;
}

std::optional<std::string> publicKeyFromHex(std::string_view hex) {
  if (hex.size() != 2 * kPublicKeyBytes) return std::nullopt;
  std::string key;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = text::hexValue(hex[i]), low = text::hexValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key += static_cast<char>(high * 16 + low);
  }
  return key;
}

}  // namespace app
