/*
 * Reads an ffmpeg argument list into FfmpegArgs, then combines it with the ffprobe results for
 * each input to build a Plan of the output streams. readFfmpegArgs runs first. planOutput then
 * resolves each -map against its input's probed streams, appends the -attach files, and applies
 * the codec, metadata and disposition options to the output streams by their stream specifiers.
 * One specifier rule, selectorMatches, serves both steps: it picks input streams while mapping and
 * output streams while applying options. Maps that take nothing, and per-type options that name no
 * output stream, are collected in the plan rather than stopping it.
 */
#include "media/ffmpeg_plan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "text/ascii.h"

namespace media {

namespace {

// The templates' options that take no value.
constexpr std::string_view kSwitches[] = {"-y", "-n", "-nostdin", "-hide_banner", "-stats", "-nostats", "-vn",
                                          "-an", "-sn", "-dn", "-shortest", "-copyts", "-xerror", "-re"};

// Linear search over kSwitches. readFfmpegArgs treats any option not listed here as taking the
// next argument as its value.
bool isSwitch(std::string_view a) { return std::find(std::begin(kSwitches), std::end(kSwitches), a) != std::end(kSwitches); }

// "-c:s" with base "-c" gives "s"; nullopt when `arg` is not that option.
std::optional<std::string> selectorOf(std::string_view arg, std::string_view base) {
  // The bare option gets an empty selector, which selectorMatches takes to mean every stream.
  if (arg == base) return std::string();
  // The colon must follow the base directly, so "-codec" is not read as "-c" with selector "odec".
  // "-c:" gives an empty selector.
  if (arg.size() > base.size() && arg.starts_with(base) && arg[base.size()] == ':')
    return std::string(arg.substr(base.size() + 1));
  return std::nullopt;
}

// Maps a specifier's type letter to ffprobe's codec_type. 'V' also gives "video"; planOutput then
// drops attached pictures for it. Any other letter gives empty, which the meant lambda takes as
// naming no type.
std::string typeName(char letter) {
  switch (letter) {
    case 'v':
    case 'V':
      return "video";
    case 'a':
      return "audio";
    case 's':
      return "subtitle";
    case 'd':
      return "data";
    case 't':
      return "attachment";
  }
  return "";
}

bool allDigits(std::string_view s) {
  // False on an empty string, so a specifier "a:" matches nothing rather than index 0.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A stream or input index; -1 for digits too many for any (no file has that
// many streams, so such an index matches nothing).
int indexOf(std::string_view digits) {
  int value = -1;
  // from_chars fails on overflow, and the end check requires every character to be consumed.
  // Either failure yields -1; e.g. "99999999999" gives -1.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() ? value : -1;
}

// Whether a stream specifier ("", "a", "a:0", "2") takes a stream of `type`
// that is the `indexOfType`-th of its type and the `index`-th overall.
bool selectorMatches(std::string_view selector, const std::string& type, int indexOfType, int index) {
  // Tried in order: empty matches all, pure digits compare with the overall index, otherwise the
  // first letter must name the type. E.g. "a:1" against the second audio stream (indexOfType 1) is
  // true.
  if (selector.empty()) return true;
  if (allDigits(selector)) return indexOf(selector) == index;
  if (typeName(selector[0]) != type) return false;
  if (selector.size() == 1) return true;
  // Only "letter:digits" is accepted past the letter, so "a:x" or "ax" match nothing.
  return selector[1] == ':' && allDigits(selector.substr(2)) && indexOf(selector.substr(2)) == indexOfType;
}

// The codec ffprobe names for what an encoder writes.
std::string codecOfEncoder(const std::string& encoder) {
  // Converts encoder names to the codec names ffprobe reports, so planned codecs can be compared
  // with probed ones. Any other name, e.g. "aac", passes through unchanged.
  if (encoder == "srt") return "subrip";
  if (encoder == "libmp3lame") return "mp3";
  if (encoder == "libx264") return "h264";
  if (encoder == "libx265") return "hevc";
  return encoder;
}

std::string field(const std::map<std::string, std::string>& m, const std::string& key) {
  auto it = m.find(key);
  // An absent key reads as empty, so a stream without a language or title tag plans an empty one.
  return it == m.end() ? std::string() : it->second;
}

}  // namespace

std::optional<FfmpegArgs> readFfmpegArgs(const std::vector<std::string>& args) {
  FfmpegArgs f;
  // True when the last argument was consumed as an option's value, i.e. no positional output came
  // last.
  bool lastWasValue = false;
  std::string charset;  // a -sub_charenc waiting for its -i
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    lastWasValue = false;
    // Any argument that does not start with '-', or is a lone "-" or shorter, is positional. Each
    // one overwrites the previous, so only the last is kept as the output.
    if (a.size() < 2 || a[0] != '-') {
      f.output = a;
      f.outputAt = i;
      continue;
    }
    if (isSwitch(a)) {
      if (a == "-y") f.overwrite = true;
      if (a == "-n") f.keepAt.push_back(i);
      if (a == "-shortest") f.shortest = true;
      continue;
    }
    // An option at the very end has no value and stops the walk. lastWasValue was already reset to
    // false for it.
    if (i + 1 >= args.size()) break;
    // Advancing i here keeps the value from being read again as a positional output.
    const std::string& v = args[++i];
    lastWasValue = true;
    if (a == "-i") {
      f.inputs.push_back(v);
      // Here i indexes the file name itself, whereas mapsAt and the SelectorOption positions hold
      // i - 1, the option.
      f.inputsAt.push_back(i);
      // Hands the pending -sub_charenc to this input and clears it, so it applies only to the next
      // -i. "-sub_charenc X -i a.srt -i b.srt" gives {"X", ""}.
      f.charsets.push_back(std::exchange(charset, std::string()));
    } else if (a == "-map") {
      f.maps.push_back(v);
      f.mapsAt.push_back(i - 1);
    } else if (a == "-sub_charenc") {
      charset = v;
    } else if (a == "-attach") {
      f.attachments.push_back(v);
    } else if (a == "-strict" || a == "-strict:a") {
      // Once set, later -strict options cannot clear it.
      f.experimental = f.experimental || v == "-2" || v == "experimental";
    } else if (auto s = selectorOf(a, "-c"); s) {
      f.codecs.push_back({*s, v, i - 1});
    } else if (auto s2 = selectorOf(a, "-codec"); s2) {
      f.codecs.push_back({*s2, v, i - 1});
    } else if (a == "-vcodec" || a == "-acodec" || a == "-scodec") {
      // a[1] is 'v', 'a' or 's', which becomes the type selector.
      f.codecs.push_back({std::string(1, a[1]), v, i - 1});
    } else if (auto m = selectorOf(a, "-metadata"); m && m->starts_with("s")) {
      f.metadata.push_back({m->size() > 2 ? m->substr(2) : std::string(), v, i - 1});
    } else if (auto d = selectorOf(a, "-disposition"); d) {
      f.dispositions.push_back({*d, v, i - 1});
    }
  }
  // E.g. "-i in.mkv -c copy" ends on a value, so it is rejected for having no output.
  if (lastWasValue || f.inputs.empty() || f.output.empty()) return std::nullopt;
  return f;
}

int inputOfMap(const std::string& map) {
  int n = 0;
  size_t i = 0;
  // Reads only the leading digits. The seventh digit returns -1, so n stays within six digits and
  // cannot overflow.
  for (; i < map.size() && map[i] >= '0' && map[i] <= '9'; ++i) {
    if (i >= 6) return -1;
    n = n * 10 + (map[i] - '0');
  }
  // No leading digit gives -1: "1:a" gives 1, while "a" and "-0:s" give -1.
  return i == 0 ? -1 : n;
}

std::string probedType(const PlannedStream& s) {
  // An attachment whose mimetype is in kImageTypes reads back as video. Any other attachment keeps
  // "attachment".
  return s.type == "attachment" && !codecOfMimetype(s.mimetype).empty() ? "video" : s.type;
}

namespace {
// The images a cover may be, as ffprobe names their codec and as a
// mimetype tag names them.
struct ImageType {
  std::string_view codec, mimetype;
};
constexpr ImageType kImageTypes[] = {{"mjpeg", "image/jpeg"}, {"png", "image/png"}};
}  // namespace

// Both lookups scan kImageTypes and give empty for anything not listed.
std::string codecOfMimetype(const std::string& mimetype) {
  for (const ImageType& t : kImageTypes)
    if (t.mimetype == mimetype) return std::string(t.codec);
  return "";
}

std::string mimetypeOfCodec(const std::string& codec) {
  for (const ImageType& t : kImageTypes)
    if (t.codec == codec) return std::string(t.mimetype);
  return "";
}

Container containerOf(const std::string& output) {
  // The last dot anywhere in the path is used. "out." leaves an empty extension, which gives
  // unknown.
  const size_t dot = output.find_last_of('.');
  if (dot == std::string::npos) return Container::unknown;
  // Lowercased so that "X.MKV" also counts as matroska.
  const std::string ext = text::lowerAscii(std::string_view(output).substr(dot + 1));
  if (ext == "mkv" || ext == "mka" || ext == "mks" || ext == "webm") return Container::matroska;
  if (ext == "mp4" || ext == "m4a" || ext == "m4v" || ext == "mov") return Container::mp4;
  return Container::unknown;
}

const char* containerName(Container c) {
  switch (c) {
    case Container::matroska:
      return "MKV";
    case Container::mp4:
      return "MP4";
    default:
      // Container::unknown falls here; the phrase reads naturally in messages.
      return "the output container";
  }
}

Plan planOutput(const FfmpegArgs& args, const std::vector<Probe>& inputs) {
  Plan plan;
  for (const std::string& map : args.maps) {
    std::string text = map;
    // A trailing '?' only keeps a map that takes nothing out of emptyMaps; the stream selection is
    // the same.
    const bool optional = !text.empty() && text.back() == '?';
    if (optional) text.pop_back();
    // Negative maps are skipped entirely, so streams they would remove stay in the plan.
    if (text.starts_with("-")) continue;  // a negative map only takes away
    const size_t colon = text.find(':');
    const std::string file = text.substr(0, colon);
    const std::string selector = colon == std::string::npos ? "" : text.substr(colon + 1);
    // A file part that is not a number, e.g. a filter label, is not planned.
    if (!allDigits(file)) continue;
    const int input = indexOf(file);
    // An input index past the -i count is reported even for an optional map.
    if (input < 0 || input >= static_cast<int>(inputs.size())) {
      plan.emptyMaps.push_back(map);
      continue;
    }
    const Probe& probe = inputs[input];
    int taken = 0;
    // Counts this input's streams per type, so k is the stream's position within its type.
    std::map<std::string, int> ofType;
    for (size_t s = 0; s < probe.streams.size(); ++s) {
      const std::string type = field(probe.streams[s], "codec_type");
      // k is read before the increment, so the first audio stream has k 0.
      const int k = ofType[type]++;
      bool match = selectorMatches(selector, type, k, static_cast<int>(s));
      // "V": video that is not a picture attached to the file.
      if (match && !selector.empty() && selector[0] == 'V' && field(probe.streams[s], "disposition.attached_pic") == "1")
        match = false;
      // Each map appends its matches in order; a stream mapped twice appears twice.
      if (!match) continue;
      PlannedStream p;
      p.input = input;
      p.inputStream = static_cast<int>(s);
      p.type = type;
      p.codec = field(probe.streams[s], "codec_name");
      p.language = field(probe.streams[s], "tags.language");
      p.title = field(probe.streams[s], "tags.title");
      plan.streams.push_back(p);
      ++taken;
    }
    // An unreadable input leaves its maps unreported, since its stream list cannot show what it
    // lacks.
    if (taken == 0 && !optional && probe.readable) plan.emptyMaps.push_back(map);
  }

  // ffmpeg puts the -attach files after every mapped stream.
  for (size_t a = 0; a < args.attachments.size(); ++a) {
    PlannedStream p;
    p.input = -1;
    // For attachments, inputStream holds the position among the -attach files, not a stream index.
    p.inputStream = static_cast<int>(a);
    p.type = "attachment";
    plan.streams.push_back(p);
  }

  // Codecs, metadata and dispositions by the output streams' specifiers.
  std::map<std::string, int> ofType;
  for (size_t i = 0; i < plan.streams.size(); ++i) {
    PlannedStream& p = plan.streams[i];
    const int k = ofType[p.type]++;
    const int index = static_cast<int>(i);
    std::string codec;
    bool codecGiven = false;
    // Every matching option is applied, so the last one wins. With "-c copy -c:s srt" subtitles
    // get "srt" and the rest "copy".
    for (const SelectorOption& c : args.codecs)
      if (selectorMatches(c.selector, p.type, k, index)) {
        codec = c.value;
        codecGiven = true;
      }
    // Without a codec option ffmpeg picks the container's default encoder,
    // which this reader does not know. An attachment is never encoded.
    p.copied = codecGiven && codec == "copy";
    // A copied stream keeps its probed codec; otherwise the codec is the named encoder's, or empty
    // when none was given. Attachments get a codec only from an image mimetype.
    if (!p.copied && p.type != "attachment") p.codec = codecGiven ? codecOfEncoder(codec) : std::string();
    for (const SelectorOption& m : args.metadata) {
      if (!selectorMatches(m.selector, p.type, k, index)) continue;
      const size_t eq = m.value.find('=');
      // A value without '=' sets nothing.
      if (eq == std::string::npos) continue;
      const std::string key = m.value.substr(0, eq), value = m.value.substr(eq + 1);
      if (key == "language") p.language = value;
      if (key == "title") p.title = value;
      // An image mimetype on an attachment also gives it a codec and marks it attached_pic. Any
      // other mimetype clears both.
      if (key == "mimetype" && p.type == "attachment") {
        p.mimetype = value;
        p.codec = codecOfMimetype(value);
        p.attachedPic = !p.codec.empty();
      }
    }
    for (const SelectorOption& d : args.dispositions) {
      if (!selectorMatches(d.selector, p.type, k, index)) continue;
      // Each matching option starts from no flags, so the last matching one decides. isDefault 0
      // means a disposition was given without "default".
      p.dispositionSet = true;
      p.isDefault = 0;
      p.attachedPic = false;
      size_t start = 0;
      // Splits on '+': "default+forced" gives "default" and "forced". Using <= lets an empty value
      // yield one empty flag before start passes the end.
      while (start <= d.value.size()) {
        size_t end = d.value.find('+', start);
        if (end == std::string::npos) end = d.value.size();
        const std::string flag = d.value.substr(start, end - start);
        if (flag == "default") p.isDefault = 1;
        if (flag == "attached_pic") p.attachedPic = true;
        start = end + 1;
      }
    }
  }

  // A track's language, title or disposition names a stream of a type: the
  // command means the output to hold it.
  const auto meant = [&](const std::vector<SelectorOption>& options, std::string_view option) {
    for (const SelectorOption& o : options) {
      // Empty, numeric and unknown-letter specifiers are skipped; they name no type.
      if (o.selector.empty() || typeName(o.selector[0]).empty()) continue;
      std::map<std::string, int> seen;
      bool matched = false;
      for (size_t i = 0; i < plan.streams.size() && !matched; ++i) {
        // Recounts per type as the loop above did, so k agrees with the indices used when the
        // options were applied.
        const int k = seen[plan.streams[i].type]++;
        matched = selectorMatches(o.selector, plan.streams[i].type, k, static_cast<int>(i));
      }
      // E.g. "-metadata:s:" and "s:0" give "-metadata:s:s:0".
      const std::string named = std::string(option) + o.selector;
      // The same option text is recorded only once, even if given several times.
      if (!matched && std::none_of(plan.unmatched.begin(), plan.unmatched.end(),
                                   [&](const Plan::Unmatched& u) { return u.option == named; }))
        plan.unmatched.push_back({typeName(o.selector[0]), named});
    }
  };
  meant(args.metadata, "-metadata:s:");
  meant(args.dispositions, "-disposition:");
  return plan;
}

}  // namespace media
