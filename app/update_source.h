#pragma once
// Where updates come from and who signs them: the update server's host, the
// path of this build's executable on it, the platform its manifest must
// name, and the public key that every manifest's signature must match. All
// are settings of the build (MUXBRISK_UPDATE_HOST, MUXBRISK_UPDATE_PUBLIC_KEY;
// the path and the platform follow the build's platform); the suites point
// them at servers and keys of their own.
#include <string>

namespace app {

struct UpdateSource {
  std::string host;            // host[:port] of the update server
  std::string executablePath;  // "/ffmpeg/update.exe", or the Linux build's own
  std::string platform;        // "windows-x86_64" or "linux-x86_64"
  std::string publicKey;       // 32 bytes of an Ed25519 public key
};

UpdateSource& updateSource();

// The version note (the reminder's text), the new executable and its signed
// manifest (app/update_manifest.h), published beside it as NAME.manifest.
std::string versionNoteUrl();
std::string executableUrl();
std::string manifestUrl();

}  // namespace app
