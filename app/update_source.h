#pragma once
// Where updates come from and who signs them: the update server's host, the
// path of this build's executable on it, and the public key that every
// downloaded executable's signature must match. All three are settings of
// the build (MUXBRISK_UPDATE_HOST, MUXBRISK_UPDATE_PUBLIC_KEY; the path
// follows the platform); the suites point them at servers and keys of their
// own.
#include <string>

namespace app {

struct UpdateSource {
  std::string host;            // host[:port] of the update server
  std::string executablePath;  // "/ffmpeg/update.exe", or the Linux build's own
  std::string publicKey;       // 32 bytes of an Ed25519 public key
};

UpdateSource& updateSource();

// The version note, the new executable and its detached signature.
std::string versionNoteUrl();
std::string executableUrl();
std::string signatureUrl();

}  // namespace app
