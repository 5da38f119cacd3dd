/*
 * Builds and reads the signed update manifest, and compares dotted versions. manifestBody hashes
 * the file and lays out the header, version, platform, size and hash lines. manifestText adds a
 * hex signature line after that body. verifiedManifest checks the signature over the body through
 * signatureMatches before it reads any field. fileMatches then checks a downloaded file against
 * the accepted manifest.
 */
#include "app/update_manifest.h"

#include <algorithm>

#include <sodium.h>

#include "app/update_signature.h"
#include "text/ascii.h"

namespace app {

namespace {

constexpr std::string_view kHeaderLine = "muxbrisk-update 1\n";
constexpr std::string_view kSignatureKey = "signature ";
// A manifest is a few hundred bytes; anything much longer is not one.
constexpr size_t kLongestManifest = 4096;

// Returns the raw 32-byte digest, not hex; manifestBody hex-encodes it, and fileMatches compares
// it with the decoded manifest hash.
std::string sha256(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

// The value of the line "key value\n" at the start of `text`, which then
// moves past it; nullopt when the line is not there or its value is empty
// or holds a control character.
std::optional<std::string> takeLine(std::string_view& text, std::string_view key) {
  // The key ends in a blank, so "size 5" matches the key "size " but "sizes 5" does not.
  if (text.substr(0, key.size()) != key) return std::nullopt;
  const size_t end = text.find('\n');
  // The search starts at the front of text, so end is the first line's end; end == key.size()
  // means the value is empty.
  if (end == std::string_view::npos || end == key.size()) return std::nullopt;
  const std::string_view value = text.substr(key.size(), end - key.size());
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  text.remove_prefix(end + 1);
  return std::string(value);
}

std::optional<int64_t> decimal(std::string_view digits) {
  // With at most 18 digits, n stays below 10^18, under the int64 maximum of about 9.22e18, so the
  // loop cannot overflow.
  if (digits.empty() || digits.size() > 18) return std::nullopt;
  int64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::optional<std::vector<uint32_t>> parseVersion(std::string_view text) {
  std::vector<uint32_t> components;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view digits = text.substr(0, dot);
    // Nine digits at most, because 999999999 fits in uint32_t and 4294967296 does not; "0" passes,
    // "01" fails, and "1..2" fails on its empty middle part.
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    uint32_t n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    components.push_back(n);
    if (dot == std::string_view::npos) return components;
    text.remove_prefix(dot + 1);
  }
}

bool versionIsNewer(std::string_view running, std::string_view candidate) {
  const std::optional<std::vector<uint32_t>> a = parseVersion(running);
  const std::optional<std::vector<uint32_t>> b = parseVersion(candidate);
  if (!a || !b) return false;
  for (size_t i = 0; i < std::max(a->size(), b->size()); ++i) {
    const uint32_t x = i < a->size() ? (*a)[i] : 0;
    const uint32_t y = i < b->size() ? (*b)[i] : 0;
    if (x != y) return y > x;
  }
  return false;
}

std::string manifestBody(std::string_view version, std::string_view platform, std::string_view fileBytes) {
  return std::string(kHeaderLine) + "version " + std::string(version) + "\nplatform " + std::string(platform) +
         "\nsize " + std::to_string(fileBytes.size()) + "\nsha256 " + text::hexText(sha256(fileBytes)) + "\n";
}

std::string manifestText(std::string_view body, std::string_view signature) {
  return std::string(body) + std::string(kSignatureKey) + text::hexText(signature) + "\n";
}

std::optional<UpdateManifest> verifiedManifest(std::string_view text, std::string_view publicKey) {
  if (!sodiumReady() || text.size() > kLongestManifest || text.substr(0, kHeaderLine.size()) != kHeaderLine)
    return std::nullopt;
  // rfind takes the last "\nsignature ", and body keeps that line feed, so body holds exactly the
  // bytes that manifestBody produced.
  const size_t signatureAt = text.rfind(std::string("\n") + std::string(kSignatureKey));
  if (signatureAt == std::string_view::npos) return std::nullopt;
  const std::string_view body = text.substr(0, signatureAt + 1);
  std::string_view rest = text.substr(signatureAt + 1);
  const std::optional<std::string> signatureHex = takeLine(rest, kSignatureKey);
  const std::optional<std::string> signature =
      signatureHex ? text::bytesFromHex(*signatureHex, text::HexDigits::lowercase) : std::nullopt;
  // rest must be empty once the signature line is taken, so a trailing line or a missing final
  // line feed fails; capital hex digits fail because only lowercase is decoded.
  if (!signature || !rest.empty() || !signatureMatches(body, *signature, publicKey)) return std::nullopt;

  // Signed by the publisher; still read strictly.
  std::string_view lines = body.substr(kHeaderLine.size());
  UpdateManifest m;
  const auto version = takeLine(lines, "version ");
  const auto platform = takeLine(lines, "platform ");
  const auto size = takeLine(lines, "size ");
  const auto hash = takeLine(lines, "sha256 ");
  // The four takeLine calls consume the lines in this fixed order, so a missing, reordered or
  // extra line gives nullopt or leaves text behind.
  if (!version || !platform || !size || !hash || !lines.empty()) return std::nullopt;
  const std::optional<int64_t> bytes = decimal(*size);
  const std::optional<std::string> digest = text::bytesFromHex(*hash, text::HexDigits::lowercase);
  if (!bytes || !digest || digest->size() != crypto_hash_sha256_BYTES) return std::nullopt;
  m.version = *version;
  m.platform = *platform;
  m.size = *bytes;
  m.sha256 = *digest;
  return m;
}

bool fileMatches(const UpdateManifest& manifest, std::string_view fileBytes) {
  // && checks the size first, so the hash is computed only for a file of the right length.
  return manifest.size == static_cast<int64_t>(fileBytes.size()) && manifest.sha256 == sha256(fileBytes);
}

}  // namespace app
