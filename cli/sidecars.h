#pragma once
// A folder of episodes: each video with the files beside it that share its
// name (name.srt, name.eng.srt, name.chi.forced.srt, name.ass, name.ac3,
// name.jpg), and a lone cover.jpg for every video without a picture of its
// own. File names are GBK.
#include <string>
#include <vector>

namespace cli {

// The script a Chinese subtitle's name says it is in.
enum class Script { unknown, simplified, traditional };

// A file beside a video. Its name's tags between the video's name and the
// extension say what it holds, as releases name them: a language (an ISO
// 639-2 code such as "eng" or "chi", a two-letter code such as "en", or
// "chs"/"sc"/"zh-Hans"/"gb" for simplified and "cht"/"tc"/"zh-Hant"/"big5"
// for traditional Chinese), "forced", and "sdh" or "cc" for subtitles for
// the deaf and hard of hearing.
struct Sidecar {
  std::string name;
  std::string language;  // an ISO 639-2 code the name carries, or empty
  bool forced = false;
  Script script = Script::unknown;
  std::string note;      // "SDH" or "CC", or empty
  std::string reason;    // UTF-8: why it is left out (Episode::ignored)
};

struct Episode {
  std::string video;
  std::vector<Sidecar> subtitles, audios;  // in name order
  std::string cover;                       // empty: none
  std::vector<Sidecar> ignored;            // found beside the video but never paired, with why
};

// The episodes among the names of one folder, in name order. A video named
// like an output of this program (base name ending in "_out") or like its
// temporary file (isPartialName) is not one.
std::vector<Episode> pairEpisodes(std::vector<std::string> names);

}  // namespace cli
