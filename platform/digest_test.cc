/*
 * Writes three files into a fresh temporary directory and checks, case by case, that the name
 * resolves to a kind. It then checks that the kind's hex length equals the expected text's length
 * and that fileDigest returns that text, printing the failure reason on a mismatch. Unknown names
 * must give nullopt, and a missing file must fail with a reason, before the directory is removed.
 */
#include "platform/digest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

// The published test vectors of each digest: "", "abc" and a million "a"
// (read in more than one piece).
TEST(FileDigest, KnownVectorsOfEachKindByTable) {
  // A random suffix keeps runs that overlap from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("muxbrisk-digest-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  // Flushing an unwritten stream still creates the file, with zero bytes.
  std::ofstream(dir / "empty", std::ios::binary).flush();
  std::ofstream(dir / "abc", std::ios::binary) << "abc";
  std::ofstream(dir / "million", std::ios::binary) << std::string(1000000, 'a');
  const struct {
    const char* file;
    const char* kind;
    const char* hex;
  } cases[] = {
      {"empty", "md5", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "md5", "900150983cd24fb0d6963f7d28e17f72"},
      {"abc", "sha-1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"million", "SHA1", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"empty", "sha-256", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"million", "sha-256", "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"abc", "sha-512",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e"
       "2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind);
    const std::optional<DigestKind> kind = digestKindNamed(c.kind);
    ASSERT_TRUE(kind);
    // The table's hex text sets the expected length, e.g. 64 characters for sha-256.
    EXPECT_EQ(digestHexLength(*kind), std::string(c.hex).size());
    std::string failure;
    EXPECT_EQ(fileDigest((dir / c.file).string(), *kind, &failure), c.hex) << failure;
  }
  // "sha-2560" shows that a known name followed by more characters is not accepted, and "" that an
  // empty name is not.
  for (const char* unknown : {"sha-384", "crc32", "", "sha-2560"}) EXPECT_FALSE(digestKindNamed(unknown)) << unknown;
  EXPECT_EQ(digestName(DigestKind::sha512), "sha-512");
  std::string failure;
  EXPECT_FALSE(fileDigest((dir / "missing").string(), DigestKind::md5, &failure));
  EXPECT_FALSE(failure.empty());
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing out of the test.
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace platform
