#pragma once
// Digests of a file's bytes, with the system's own code: OpenSSL's libcrypto
// on Linux (loaded as the TLS streams load it), CNG's bcrypt on Windows.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class DigestKind { md5, sha1, sha256, sha512 };

// "md5", "sha-1", "sha-256", "sha-512" (as aria2c names them; also without
// the dash, any case); nullopt for any other name.
std::optional<DigestKind> digestKindNamed(std::string_view name);
// The name digestKindNamed takes, with its dash: "sha-256".
std::string_view digestName(DigestKind kind);
// The digest's length in hexadecimal digits (32 for MD5, 64 for SHA-256).
size_t digestHexLength(DigestKind kind);

// The digest of the bytes of the file at `path` (GBK), in lowercase
// hexadecimal; nullopt when the file cannot be read or the system has no
// such digest, with the reason in `*failure` when given.
std::optional<std::string> fileDigest(const std::string& path, DigestKind kind, std::string* failure = nullptr);

}  // namespace platform
