#pragma once
// The update manifest: a few lines that name the version, the platform, the
// size and the SHA-256 of the new executable, signed as a whole with the
// publisher's Ed25519 key. A download is accepted only when the manifest's
// signature holds for the key built into the program, the file has that
// size and hash, the platform is this build's and the version is newer than
// the running one, so that nobody on the path can serve an older signed
// build or another platform's file.
//
// The text, each line ending in a line feed:
//   muxbrisk-update 1
//   version 1.1
//   platform windows-x86_64
//   size 123456
//   sha256 <64 lowercase hexadecimal digits>
//   signature <128 lowercase hexadecimal digits>
// The signature covers every byte before the "signature" line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct UpdateManifest {
  std::string version;   // a version as parseVersion reads it, compared as the version note is
  std::string platform;  // "windows-x86_64", "linux-x86_64"
  int64_t size = 0;
  std::string sha256;    // 32 bytes
};

// A version: integers joined by dots ("1", "1.2", "1.2.10"), each of one to
// nine decimal digits without a leading zero (but "0" itself). nullopt for
// any other text: no sign, exponent, blank, letter or empty component.
std::optional<std::vector<uint32_t>> parseVersion(std::string_view text);

// Whether `candidate` comes after `running`, compared component by component
// as integers (1.10 after 1.9, 1.2.10 after 1.2.9), a missing component
// counting as 0 (1.2 and 1.2.0 are the same). False when either is no
// version.
bool versionIsNewer(std::string_view running, std::string_view candidate);

// The lines that the signature covers, for a file of `fileBytes`.
std::string manifestBody(std::string_view version, std::string_view platform, std::string_view fileBytes);
// A body and its signature (64 bytes) as the manifest's text.
std::string manifestText(std::string_view body, std::string_view signature);

// The manifest of `text` when it has exactly the form above and its
// signature holds for `publicKey` (32 bytes); nullopt otherwise.
std::optional<UpdateManifest> verifiedManifest(std::string_view text, std::string_view publicKey);

// True when `fileBytes` have the manifest's size and SHA-256.
bool fileMatches(const UpdateManifest& manifest, std::string_view fileBytes);

}  // namespace app
