#pragma once
// The ffmpeg that runs the commands, as its -version tells it: what it calls
// itself and the version of its libavformat, whose muxers decide what each
// container takes. An old ffmpeg lacks what a newer one does; the check says
// so instead of having the run fail.
#include <string>
#include <string_view>

namespace media {

struct FfmpegVersion {
  bool known = false;     // -version was read and named libavformat
  std::string name;       // "5.1.9-0+deb12u1", "N-92722-gf22fcd4483"
  int formatMajor = 0;    // libavformat's version
  int formatMinor = 0;

  bool formatAtLeast(int major, int minor) const {
    return formatMajor > major || (formatMajor == major && formatMinor >= minor);
  }
};

// What `ffmpeg -version` wrote: its first line ("ffmpeg version NAME ...")
// and the "libavformat  58. 24.101 / ..." line.
FfmpegVersion parseFfmpegVersion(std::string_view text);

// The ffmpeg on hand (found as the runs find it), read once for the
// program's life; not known when it cannot be run.
const FfmpegVersion& ffmpegOnHand();

// The libavformat of the oldest ffmpeg known to take Opus into MP4 as a
// plain stream (5.1; 4.1's, 58.24, asks for -strict -2).
inline constexpr int kOpusInMp4Major = 59, kOpusInMp4Minor = 27;
inline constexpr std::string_view kOpusInMp4Release = "5.1";

}  // namespace media
