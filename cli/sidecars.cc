/*
 * Pairs the names of one folder into episodes. Each video name that is neither an output (base
 * ending "_out") nor a temporary file collects the subtitle, audio and picture names that begin
 * with its base name and a dot. Each sidecar's dot-separated tags are read into language, script,
 * forced and note. Names are sorted first, so episodes and sidecars come out in byte order. Kinds
 * are told by extension from fixed lists, without regard to case, and a picture named cover serves
 * each video that has none of its own.
 */
#include "cli/sidecars.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cli/output_place.h"
#include "text/ascii.h"

namespace cli {

namespace {

// Lower-case, matched against extensionOf's lowered result.
constexpr std::string_view kVideo[] = {"mkv", "mp4", "ts", "m4v", "mov", "avi"};
constexpr std::string_view kSubtitle[] = {"srt", "ass", "ssa"};
constexpr std::string_view kAudio[] = {"ac3", "eac3", "dts", "flac", "wav", "aac", "mp3", "m4a", "opus"};
constexpr std::string_view kPicture[] = {"jpg", "jpeg", "png"};

template <size_t N>
bool among(const std::string_view (&list)[N], const std::string& ext) {
  return std::find(std::begin(list), std::end(list), ext) != std::end(list);
}

// The text after the last dot, lowered: "ep1.SRT" gives "srt", and a name without a dot gives "".
std::string extensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : text::lowerAscii(std::string_view(name).substr(dot + 1));
}

// "ep1.eng.srt" gives "ep1.eng".
std::string baseOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The language tags of release names that are not ISO 639-2 codes as they
// stand (matched without regard to case), with the code they mean.
struct LanguageTag {
  std::string_view tag, language;
  Script script;
};
constexpr LanguageTag kLanguageTags[] = {
    {"chs", "chi", Script::simplified},     {"sc", "chi", Script::simplified},
    {"zh-hans", "chi", Script::simplified}, {"gb", "chi", Script::simplified},
    {"zh-cn", "chi", Script::simplified},   {"zh-sg", "chi", Script::simplified},
    {"cht", "chi", Script::traditional},    {"tc", "chi", Script::traditional},
    {"zh-hant", "chi", Script::traditional}, {"big5", "chi", Script::traditional},
    {"zh-tw", "chi", Script::traditional},  {"zh-hk", "chi", Script::traditional},
    {"zh", "chi", Script::unknown},         {"zho", "chi", Script::unknown},
    {"en", "eng", Script::unknown},         {"ja", "jpn", Script::unknown},
    {"ko", "kor", Script::unknown},         {"fr", "fre", Script::unknown},
    {"fra", "fre", Script::unknown},        {"de", "ger", Script::unknown},
    {"deu", "ger", Script::unknown},        {"es", "spa", Script::unknown},
    {"it", "ita", Script::unknown},         {"ru", "rus", Script::unknown},
    {"pt", "por", Script::unknown},         {"pt-br", "por", Script::unknown},
    {"th", "tha", Script::unknown},         {"vi", "vie", Script::unknown},
    {"ar", "ara", Script::unknown},
};

// The tags that mark subtitles for the deaf and hard of hearing, with the
// note their title gets.
struct NoteTag {
  std::string_view tag, note;
};
constexpr NoteTag kNoteTags[] = {{"sdh", "SDH"}, {"cc", "CC"}};

// The tags between the video's base name and the extension: ".eng.forced".
Sidecar tagged(const std::string& name, const std::string& tags) {
  Sidecar s{name, "", false};
  size_t start = 0;
  while (start < tags.size()) {
    size_t end = tags.find('.', start);
    if (end == std::string::npos) end = tags.size();
    const std::string tag = tags.substr(start, end - start), lower = text::lowerAscii(tag);
    start = end + 1;
    if (lower == "forced") {
      s.forced = true;
      continue;
    }
    bool known = false;
    // Both tables are searched even after a match. `known` keeps a table tag such as "fra" from
    // being taken as a code as it stands.
    for (const NoteTag& n : kNoteTags)
      if (lower == n.tag) {
        s.note = n.note;
        known = true;
      }
    for (const LanguageTag& l : kLanguageTags)
      if (lower == l.tag) {
        s.language = l.language;
        s.script = l.script;
        known = true;
      }
    // Only an unknown three-letter tag already in lower case is kept as it stands. "ENG" in
    // "a.Forced.ENG.srt" leaves the language empty.
    if (!known && tag.size() == 3 && std::all_of(tag.begin(), tag.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      s.language = tag;
  }
  return s;
}

}  // namespace

std::vector<Episode> pairEpisodes(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::vector<Episode> episodes;
  std::string loneCover;
  for (const std::string& n : names)
    if (among(kPicture, extensionOf(n)) && text::lowerAscii(baseOf(n)) == "cover") loneCover = n;
  for (const std::string& n : names) {
    if (!among(kVideo, extensionOf(n))) continue;
    const std::string base = baseOf(n);
    if (base.size() >= 4 && base.ends_with("_out")) continue;
    if (media::isPartialName(n)) continue;  // a temporary file of a run
    Episode e{n, {}, {}, {}};
    // A sidecar starts with the whole base and then a dot. For base "ep1", "ep10.ass" fails at the
    // '0', so ep1's files are not ep10's.
    for (const std::string& m : names) {
      if (m == n || m.size() <= base.size() + 1 || m.compare(0, base.size(), base) != 0 || m[base.size()] != '.')
        continue;
      const std::string ext = extensionOf(m);
      // What lies between "base." and ".ext": empty, or tags.
      const std::string rest = m.substr(base.size() + 1);
      // For "ep1.eng.forced.srt", rest is "eng.forced.srt" and tags are "eng.forced". For
      // "ep1.srt", rest is just the extension and tags are empty.
      const std::string tags = rest.size() > ext.size() ? rest.substr(0, rest.size() - ext.size() - 1) : "";
      if (among(kSubtitle, ext)) e.subtitles.push_back(tagged(m, tags));
      else if (among(kAudio, ext)) e.audios.push_back(tagged(m, tags));
      else if (among(kPicture, ext) && tags.empty()) e.cover = m;
    }
    if (e.cover.empty()) e.cover = loneCover;
    episodes.push_back(e);
  }
  return episodes;
}

}  // namespace cli
