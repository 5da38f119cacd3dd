/*
 * Keeps one table of each digest kind's dashed name, undashed spelling and hex length. The name
 * lookup and the per-kind getters all search that table in order.
 */
#include "platform/digest.h"

#include "text/ascii.h"

namespace platform {

namespace {

struct DigestRow {
  DigestKind kind;
  std::string_view name;
  std::string_view plain;  // without its dash
  // Twice the digest's byte count: MD5's 16 bytes give 32 digits.
  size_t hexLength;
};

constexpr DigestRow kDigests[] = {
    {DigestKind::md5, "md5", "md5", 32},
    {DigestKind::sha1, "sha-1", "sha1", 40},
    {DigestKind::sha256, "sha-256", "sha256", 64},
    {DigestKind::sha512, "sha-512", "sha512", 128},
};

const DigestRow& rowOf(DigestKind kind) {
  for (const DigestRow& row : kDigests) {
    if (row.kind == kind) return row;
  }
  // Every enumerator has a row, so this fallback is reached only for a value outside the
  // enumeration.
  return kDigests[0];
}

}  // namespace

std::optional<DigestKind> digestKindNamed(std::string_view name) {
  for (const DigestRow& row : kDigests) {
    // Either spelling in any case matches, so "SHA-256" and "sha256" both give sha256.
    if (text::equalsIgnoreCase(name, row.name) || text::equalsIgnoreCase(name, row.plain)) return row.kind;
  }
  return std::nullopt;
}

std::string_view digestName(DigestKind kind) { return rowOf(kind).name; }

size_t digestHexLength(DigestKind kind) { return rowOf(kind).hexLength; }

}  // namespace platform
