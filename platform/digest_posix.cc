/*
 * Computes a file's digest with OpenSSL's EVP functions, reached through the table of the loaded
 * library. The library and the named digest are checked before the file is opened. The file is
 * then fed to one digest context in 1 MiB reads and closed, and the final bytes become hex text.
 * Every failure goes through one lambda, which stores the reason only when the caller gave a
 * string.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/digest.h"
#include "platform/encoding.h"
#include "platform/posix/openssl_library.h"
#include "text/ascii.h"

namespace platform {

namespace {

// OpenSSL's own names of the digests.
const char* opensslName(DigestKind kind) {
  switch (kind) {
    case DigestKind::md5: return "MD5";
    case DigestKind::sha1: return "SHA1";
    case DigestKind::sha256: return "SHA256";
    case DigestKind::sha512: return "SHA512";
  }
  // Reached only for a value outside the enumeration, since the switch names all four kinds.
  return "";
}

}  // namespace

std::optional<std::string> fileDigest(const std::string& path, DigestKind kind, std::string* failure) {
  const auto fail = [&](std::string why) -> std::optional<std::string> {
    if (failure) *failure = std::move(why);
    return std::nullopt;
  };
  std::string unavailable;
  const posix::OpenSslLibrary* api = posix::openSsl(&unavailable);
  if (!api) return fail(unavailable);
  const EVP_MD* md = api->EVP_get_digestbyname(opensslName(kind));
  if (!md) return fail("OpenSSL has no " + std::string(digestName(kind)));
  const int fd = ::open(gbkToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  // EVP_MD_CTX_free releases the context on every return path below.
  const std::unique_ptr<EVP_MD_CTX, decltype(api->EVP_MD_CTX_free)> context(api->EVP_MD_CTX_new(),
                                                                             api->EVP_MD_CTX_free);
  // When the context is null or init fails, the loop is skipped and the check after it reports the
  // failure.
  bool good = context && api->EVP_DigestInit_ex(context.get(), md, nullptr) == 1;
  std::vector<char> buffer(1 << 20);
  int error = 0;
  while (good) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // An interrupted read is retried, not taken as end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    // Zero is end of file; a negative count ends the loop with its errno kept.
    if (n <= 0) break;
    good = api->EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(n)) == 1;
  }
  ::close(fd);
  // A read error is reported with its own text before any attempt to finish the digest.
  if (error != 0) return fail(std::strerror(error));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!good || api->EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return fail("OpenSSL's digest failed");
  // The final length comes from OpenSSL: 32 bytes for SHA-256 become 64 hex digits.
  return text::hexText(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace platform
