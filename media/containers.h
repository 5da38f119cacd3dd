#pragma once
// What output containers take beyond MP4's and MKV's own rules (findings.cc),
// as Debian's ffmpeg (5.1) muxes them: the codecs ffmpeg refuses to write
// into a container, and the cover, language and title a container does not
// keep (a run would make a file that is not as intended).
#include <optional>
#include <string>
#include <string_view>

namespace media {

struct ContainerRule {
  std::string_view extensions;  // the output's extensions, lower case, blank-separated
  std::string_view name;        // as a person calls it: "WebM"
  // The codecs (as ffprobe names them) each kind of stream may have,
  // blank-separated; "" takes any codec, "-" no stream of that kind.
  std::string_view video, audio, subtitle;
  bool keepsCover, keepsLanguage, keepsTitle;
  std::string_view instead;  // the extension to suggest instead: "mkv"
};

// The rule of an output's extension, if it has one here.
std::optional<ContainerRule> containerRule(const std::string& output);

// Whether the output path has an extension ffmpeg can choose a container by
// (its name, after the last separator, holds a dot that is not its first
// character).
bool hasExtension(const std::string& output);

// Whether `codec` is in the blank-separated `list` ("" and "-" as above).
bool takesCodec(std::string_view list, const std::string& codec);

}  // namespace media
