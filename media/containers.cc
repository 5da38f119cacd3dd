#include "media/containers.h"

#include "text/ascii.h"

namespace media {

namespace {

// Tried with Debian's ffmpeg: mpeg4 video and ac3 audio are refused by WebM
// and FLV, subtitles by AVI and FLV, mov_text by MPEG-TS (written as data),
// and a cover is dropped by MOV or becomes a plain video or data stream in
// AVI and MPEG-TS; AVI drops languages, MPEG-TS titles.
constexpr ContainerRule kRules[] = {
    {"webm", "WebM", "vp8 vp9 av1", "vorbis opus", "webvtt", false, true, true, "mkv"},
    {"avi", "AVI", "", "", "-", false, false, true, "mkv"},
    {"ts m2ts mts", "MPEG-TS", "", "", "dvb_subtitle dvb_teletext", false, true, false, "mkv"},
    {"flv", "FLV", "h264 flv1 vp6f vp6a", "aac mp3 pcm_s16le nellymoser speex adpcm_swf", "-", false, true, true,
     "mkv"},
    {"mp3", "MP3", "-", "mp3", "-", true, true, true, "mka"},
    {"mov", "MOV", "", "", "", false, true, true, "mp4"},
};

bool inList(std::string_view list, std::string_view word) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

// The name's part after its last separator.
std::string_view nameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string_view(path) : std::string_view(path).substr(cut + 1);
}

}  // namespace

bool hasExtension(const std::string& output) {
  const std::string_view name = nameOf(output);
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < name.size();
}

std::optional<ContainerRule> containerRule(const std::string& output) {
  if (!hasExtension(output)) return std::nullopt;
  const std::string_view name = nameOf(output);
  const std::string ext = text::lowerAscii(name.substr(name.rfind('.') + 1));
  for (const ContainerRule& r : kRules)
    if (inList(r.extensions, ext)) return r;
  return std::nullopt;
}

bool takesCodec(std::string_view list, const std::string& codec) {
  if (list.empty()) return true;
  if (list == "-") return false;
  return codec.empty() || inList(list, codec);
}

}  // namespace media
