#pragma once
// A folder of episodes: each video with the files beside it that share its
// name (name.srt, name.eng.srt, name.chi.forced.srt, name.ass, name.ac3,
// name.jpg), and a lone cover.jpg for every video without a picture of its
// own. File names are GBK.
#include <string>
#include <vector>

namespace cli {

struct Sidecar {
  std::string name;
  std::string language;  // a three-letter code the name carries, or empty
  bool forced = false;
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
