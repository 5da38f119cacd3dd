/*
 * Computes a file's digest with CNG. A CngHash opens the algorithm provider, sizes its output
 * buffer from the provider's hash length and creates a hash object. fileDigest then feeds the file
 * to it in 1 MiB reads and finishes it into lowercase hex. The class owns both handles and cannot
 * be copied, so each handle is closed exactly once, the hash before its provider.
 */
#include <windows.h>
#include <bcrypt.h>

#include <system_error>
#include <vector>

#include "platform/digest.h"
#include "platform/encoding.h"
#include "platform/unique_handle_win32.h"
#include "text/ascii.h"

namespace platform {

namespace {

const wchar_t* cngName(DigestKind kind) {
  switch (kind) {
    case DigestKind::md5: return BCRYPT_MD5_ALGORITHM;
    case DigestKind::sha1: return BCRYPT_SHA1_ALGORITHM;
    case DigestKind::sha256: return BCRYPT_SHA256_ALGORITHM;
    case DigestKind::sha512: return BCRYPT_SHA512_ALGORITHM;
  }
  return L"";
}

// An algorithm provider and a hash object on it, closed with it.
class CngHash {
 public:
  // Any failed step leaves ready() false: a failed open nulls algorithm_, a failed property read
  // leaves digest_ empty, and a failed create nulls hash_.
  explicit CngHash(DigestKind kind) {
    if (BCryptOpenAlgorithmProvider(&algorithm_, cngName(kind), nullptr, 0) < 0) {
      // Nulled so that the destructor does not close a handle that was never opened.
      algorithm_ = nullptr;
      return;
    }
    DWORD length = 0, got = 0;
    if (BCryptGetProperty(algorithm_, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0) < 0)
      return;
    // The finish call needs a buffer of exactly this size: 32 bytes for SHA-256.
    digest_.resize(length);
    // With no object buffer given (nullptr, 0), CNG allocates the hash object's memory itself.
    if (BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0) < 0) hash_ = nullptr;
  }
  ~CngHash() {
    if (hash_) BCryptDestroyHash(hash_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  CngHash(const CngHash&) = delete;
  CngHash& operator=(const CngHash&) = delete;

  // add and finish may be called only when this is true.
  bool ready() const { return hash_ != nullptr && !digest_.empty(); }
  bool add(const char* bytes, DWORD count) {
    return BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes)), count, 0) >= 0;
  }
  std::optional<std::string> finish() {
    // The output is the whole buffer, so its size from the constructor sets the hex length: 64
    // bytes of SHA-512 give 128 digits.
    if (BCryptFinishHash(hash_, digest_.data(), static_cast<ULONG>(digest_.size()), 0) < 0) return std::nullopt;
    return text::hexText(std::string_view(reinterpret_cast<const char*>(digest_.data()), digest_.size()));
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  std::vector<UCHAR> digest_;
};

}  // namespace

std::optional<std::string> fileDigest(const std::string& path, DigestKind kind, std::string* failure) {
  const auto fail = [&](std::string why) -> std::optional<std::string> {
    if (failure) *failure = std::move(why);
    return std::nullopt;
  };
  CngHash hash(kind);
  if (!hash.ready()) return fail("the system has no " + std::string(digestName(kind)));
  // The share modes let other processes keep reading and writing the file while it is hashed.
  const HANDLE file = CreateFileW(gbkToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(std::system_category().message(static_cast<int>(GetLastError())));
  // Closes the file on every return below.
  UniqueHandle held(file);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return fail(std::system_category().message(static_cast<int>(GetLastError())));
    }
    // A successful read of zero bytes is end of file.
    if (got == 0) break;
    if (!hash.add(buffer.data(), got)) return fail("the system's digest failed");
  }
  const std::optional<std::string> digest = hash.finish();
  if (!digest) return fail("the system's digest failed");
  return digest;
}

}  // namespace platform
