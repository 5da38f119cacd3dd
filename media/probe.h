#pragma once
// What ffprobe says of a media file: its format's fields and each stream's,
// keyed as ffprobe's flat writer names them ("codec_type", "codec_name",
// "tags.language", "disposition.default").
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace media {

struct Probe {
  bool started = false;  // ffprobe could be run
  bool readable = false; // ffprobe read the file
  std::string error;     // ffprobe's message when it could not
  std::map<std::string, std::string> format;
  std::vector<std::map<std::string, std::string>> streams;

  // The streams of a type ("video", "audio", "subtitle").
  int count(std::string_view type) const;
};

// How long ffprobe may take over one file or its -version: one that has
// not answered by then is ended, and the file is not readable.
inline constexpr std::chrono::seconds kProbeLimit{60};

// Runs ffprobe on the file (GBK path). When `stop` becomes true ffprobe is
// ended and the probe is not readable.
Probe probeFile(const std::string& path, const std::atomic<bool>* stop = nullptr);

// Whether ffprobe can be run: "ffprobe -version" starts and succeeds.
bool ffprobeAtHand();

// Reads ffprobe's flat output; readable when it describes a format.
Probe parseFlat(std::string_view text);

}  // namespace media
