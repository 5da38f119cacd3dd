/*
 * Keeps one process-wide UpdateSource, built on first use from build settings, and forms the
 * download URLs from it.
 */
#include "app/update_source.h"

#include "app/update_signature.h"

namespace app {

UpdateSource& updateSource() {
  static UpdateSource source{MUXBRISK_UPDATE_HOST, MUXBRISK_UPDATE_PATH, MUXBRISK_UPDATE_PLATFORM,
                             publicKeyFromHex(MUXBRISK_UPDATE_PUBLIC_KEY).value_or(std::string())};
  return source;
}

std::string versionNoteUrl() { return "http://" + updateSource().host + "/ffmpeg/version.txt"; }
std::string executableUrl() { return "http://" + updateSource().host + updateSource().executablePath; }
std::string manifestUrl() { return executableUrl() + ".manifest"; }

}  // namespace app
