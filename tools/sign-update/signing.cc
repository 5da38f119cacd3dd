#include "tools/sign-update/signing.h"

#include <sodium.h>

#include "text/ascii.h"
#include "app/update_signature.h"

namespace signing {

namespace {

const unsigned char* bytesOf(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

std::optional<std::string> secretKey(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  auto key = text::bytesFromHex(text, text::HexDigits::anyCase);
  if (!key || key->size() != crypto_sign_SECRETKEYBYTES) return std::nullopt;
  return key;
}

}  // namespace

KeyPair newKeyPair() {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  if (!app::sodiumReady()) return {};
  crypto_sign_keypair(pk, sk);
  KeyPair pair{text::hexText({reinterpret_cast<char*>(sk), sizeof sk}),
               text::hexText({reinterpret_cast<char*>(pk), sizeof pk})};
  sodium_memzero(sk, sizeof sk);
  return pair;
}

std::optional<std::string> publicKeyOf(std::string_view secretKeyFileText) {
  auto sk = secretKey(secretKeyFileText);
  if (!sk || !app::sodiumReady()) return std::nullopt;
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  crypto_sign_ed25519_sk_to_pk(pk, bytesOf(*sk));
  return text::hexText({reinterpret_cast<char*>(pk), sizeof pk});
}

std::optional<std::string> sign(std::string_view secretKeyFileText, std::string_view bytes) {
  auto sk = secretKey(secretKeyFileText);
  if (!sk || !app::sodiumReady()) return std::nullopt;
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, bytesOf(bytes), bytes.size(), bytesOf(*sk));
  sodium_memzero(sk->data(), sk->size());
  return std::string(reinterpret_cast<char*>(signature), sizeof signature);
}

}  // namespace signing
