#include "media/cures.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/command_text.h"
#include "core/shell_syntax.h"
#include "media/ffmpeg_plan.h"
#include "media/finding_texts.h"
#include "platform/path.h"
#include "text/ascii.h"
#include "text/gbk.h"

namespace media {

namespace {

std::string streamField(const std::map<std::string, std::string>& stream, const std::string& key) {
  const auto it = stream.find(key);
  return it == stream.end() ? std::string() : it->second;
}

// A GBK path's last part: what follows its last separator ('/', and this
// system's own), read by character, as the second byte of a two-byte
// character may look like a backslash.
std::string fileNameOf(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size();) {
    const size_t n = text::gbkCharacterLength(path, i);
    if (n == 1 && (path[i] == '/' || path[i] == platform::kPathSeparator)) start = i + 1;
    i += n;
  }
  return path.substr(start);
}

// The output's extension, lower case; empty when its name ends in none (an
// extension is letters and digits after the last dot).
std::string extensionOf(const std::string& output) {
  const size_t dot = output.rfind('.');
  if (dot == std::string::npos || dot + 1 == output.size()) return "";
  const std::string ext = output.substr(dot + 1);
  for (char c : ext)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return "";
  return text::lowerAscii(ext);
}

std::string withExtension(const std::string& output, const std::string& ext) {
  const std::string_view base = extensionOf(output).empty()
                                    ? std::string_view(output)
                                    : std::string_view(output).substr(0, output.rfind('.'));
  return std::string(base) + "." + ext;
}

// Matroska proper keeps attachments; WebM, Matroska's other face, does not.
bool takesAttachments(const std::string& output) {
  const std::string ext = extensionOf(output);
  return ext == "mkv" || ext == "mka" || ext == "mks";
}

// The encoder that writes a text subtitle in its own format again.
std::string ownEncoder(const std::string& codec) {
  if (codec == "subrip") return "srt";
  if (codec == "ass" || codec == "ssa" || codec == "webvtt") return codec;
  return "";
}

// The output stream a finding names, with its index among all the output's
// streams and among those of its type.
struct Located {
  const PlannedStream* stream = nullptr;
  int index = -1, ofType = -1;
};

Located locate(const Plan& plan, const StreamRef& ref) {
  int k = 0;
  for (size_t i = 0; i < plan.streams.size(); ++i) {
    if (plan.streams[i].type != ref.type) continue;
    if (k == ref.index) return {&plan.streams[i], static_cast<int>(i), k};
    ++k;
  }
  return {};
}

// What the input stream behind an output stream is, as ffprobe named it.
std::string sourceCodec(const PlannedStream& s, const std::vector<Probe>& probes) {
  if (s.input < 0 || s.input >= static_cast<int>(probes.size())) return "";
  const Probe& p = probes[s.input];
  return s.inputStream < static_cast<int>(p.streams.size()) ? streamField(p.streams[s.inputStream], "codec_name") : "";
}

std::vector<std::string> argsOf(const Checked& checked) { return {checked.argv.begin() + 1, checked.argv.end()}; }

// The cover as an attachment: only a picture file of its own (one stream,
// a JPEG or PNG image) that gives the output nothing but the cover.
std::optional<Cure> attached(Cure c, const FfmpegArgs& args, const Plan& plan, const Checked& checked) {
  if (!takesAttachments(args.output)) return std::nullopt;
  const Located cover = locate(plan, c.stream);
  if (!cover.stream || !cover.stream->attachedPic) return std::nullopt;
  const int input = cover.stream->input;
  if (input < 0 || input >= static_cast<int>(checked.probes.size())) return std::nullopt;
  const Probe& probe = checked.probes[input];
  if (probe.streams.size() != 1) return std::nullopt;
  const std::string mimetype = mimetypeOfCodec(streamField(probe.streams[0], "codec_name"));
  const auto fromInput = std::count_if(plan.streams.begin(), plan.streams.end(),
                                       [&](const PlannedStream& s) { return s.input == input; });
  if (mimetype.empty() || fromInput != 1 || !args.charsets[input].empty()) return std::nullopt;
  c.kind = CureKind::coverAttached;
  c.facts.input = input;
  c.facts.path = args.inputs[input];
  c.facts.detail = mimetype;
  return c;
}

// A stream specifier with the output stream `index` (the `ofType`-th of
// `letter`'s type) taken out: later streams move up one; nullopt for a
// specifier that named exactly that stream.
std::optional<std::string> withoutStream(const std::string& selector, int index, char letter, int ofType) {
  const auto shifted = [](const std::string& digits, int removed) -> std::optional<std::string> {
    const int n = std::stoi(digits);
    if (n == removed) return std::nullopt;
    return std::to_string(n > removed ? n - 1 : n);
  };
  const auto digitsOnly = [](std::string_view s) {
    return !s.empty() && s.size() < 7 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (digitsOnly(selector)) return shifted(selector, index);
  if (selector.size() > 2 && selector[0] == letter && selector[1] == ':' && digitsOnly(selector.substr(2))) {
    const auto n = shifted(selector.substr(2), ofType);
    return n ? std::optional(std::string(1, letter) + ":" + *n) : std::nullopt;
  }
  return selector;
}

// The command without the cover's input and stream, with the picture
// attached instead: its -i and maps go, later inputs and streams move up,
// options naming the cover's stream go.
std::vector<std::string> attachCover(const Cure& c, const std::vector<std::string>& args, const FfmpegArgs& parsed,
                                     const Plan& plan) {
  const Located cover = locate(plan, c.stream);
  const int input = c.facts.input;
  std::set<size_t> dropped;
  std::map<size_t, std::string> replaced;
  dropped.insert({parsed.inputsAt[input] - 1, parsed.inputsAt[input]});
  for (size_t m = 0; m < parsed.maps.size(); ++m) {
    const std::string& map = parsed.maps[m];
    const bool negative = map.starts_with("-");
    const std::string rest = negative ? map.substr(1) : map;
    const int from = inputOfMap(rest);
    if (from == input) {
      dropped.insert({parsed.mapsAt[m], parsed.mapsAt[m] + 1});
    } else if (from > input) {
      const size_t digits = rest.find_first_not_of("0123456789");
      replaced[parsed.mapsAt[m] + 1] = (negative ? "-" : "") + std::to_string(from - 1) +
                                       (digits == std::string::npos ? "" : rest.substr(digits));
    }
  }
  const char letter = cover.stream->type == "video" ? 'v' : cover.stream->type[0];
  for (const auto* options : {&parsed.codecs, &parsed.metadata, &parsed.dispositions})
    for (const SelectorOption& o : *options) {
      const auto selector = withoutStream(o.selector, cover.index, letter, cover.ofType);
      const std::string& name = args[o.at];
      if (!selector) {
        dropped.insert({o.at, o.at + 1});
      } else if (*selector != o.selector) {
        replaced[o.at] = name.substr(0, name.size() - o.selector.size()) + *selector;
      }
    }
  std::vector<std::string> out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i == parsed.outputAt) {
      const std::string t = std::to_string(parsed.attachments.size());
      // ffmpeg names an attachment by what follows the path's last '/': on
      // Windows that is the whole path, with the user's folders. Its name is
      // the file's own on both systems.
      out.insert(out.end(), {"-attach", c.facts.path, "-metadata:s:t:" + t, "mimetype=" + c.facts.detail,
                             "-metadata:s:t:" + t, "filename=" + fileNameOf(c.facts.path)});
    }
    if (dropped.count(i)) continue;
    const auto r = replaced.find(i);
    out.push_back(r == replaced.end() ? args[i] : r->second);
  }
  return out;
}

// The finding the cure was made for, as a later check names it: the same
// kind, on the same input or stream, in the same container (a cover MPEG-TS
// loses is cured by MKV, where it is another finding with another cure).
bool cures(const Cure& c, const Finding& f) {
  return c.cures == f.kind && c.input == f.input && c.stream.type == f.stream.type &&
         c.stream.index == f.stream.index && c.container == f.container;
}

// The first finding `level` cures that no cure in `done` was made for:
// errors before warnings.
std::optional<Cure> nextCure(const Checked& checked, CureLevel level, const std::vector<Cure>& done) {
  for (const bool errors : {true, false})
    for (const Finding& f : checked.found) {
      if (isError(f) != errors) continue;
      if (std::any_of(done.begin(), done.end(), [&](const Cure& c) { return cures(c, f); })) continue;
      if (auto c = cureOf(f, checked, level)) return c;
    }
  return std::nullopt;
}

}  // namespace

std::optional<Cure> cureOf(const Finding& f, const Checked& checked, CureLevel level) {
  if (checked.argv.empty() || (level == CureLevel::errors && !isError(f))) return std::nullopt;
  const auto args = readFfmpegArgs(argsOf(checked));
  if (!args) return std::nullopt;
  const Plan plan = planOutput(*args, checked.probes);
  Cure c{.cures = f.kind, .stream = f.stream, .input = f.input, .container = f.container, .facts = f};
  const auto container = [&](const std::string& ext) -> std::optional<Cure> {
    if (ext.empty()) return std::nullopt;
    c.kind = CureKind::container;
    c.facts.instead = ext;
    c.facts.path = withExtension(args->output, ext);
    return c;
  };
  const auto subtitleCodec = [&](const std::string& codec) -> std::optional<Cure> {
    if (codec.empty()) return std::nullopt;
    c.kind = CureKind::subtitleCodec;
    c.facts.codec = codec;
    return c;
  };
  switch (f.kind) {
    case Kind::streamRefused:
    case Kind::languageNotKept:
    case Kind::titleNotKept:
      return container(f.instead);
    case Kind::coverNotKept:
      // An MKV run that keeps only what it meant: the cover becomes an
      // attachment, which MKV keeps as a cover.
      return containerOf(args->output) == Container::matroska && takesAttachments(args->output)
                 ? attached(c, *args, plan, checked)
                 : container(f.instead);
    case Kind::coverInMkv:
      return attached(c, *args, plan, checked);
    case Kind::pgsInMp4:
    case Kind::flacInMp4:
    case Kind::flacInMp4Experimental:
    case Kind::opusNeedsNewerFfmpeg:
    case Kind::titlesInMp4:
      return container("mkv");
    case Kind::movTextInMkv: {
      const Located s = locate(plan, f.stream);
      if (!s.stream) return std::nullopt;
      const std::string source = sourceCodec(*s.stream, checked.probes);
      return subtitleCodec(source == "ass" || source == "ssa" ? "ass" : "srt");
    }
    case Kind::textSubtitlesInMp4:
      return subtitleCodec("mov_text");
    case Kind::stylesLost:
      if (!locate(plan, f.stream).stream) return std::nullopt;
      c.kind = CureKind::stylesKept;
      c.facts.instead = "mkv";
      c.facts.path = withExtension(args->output, "mkv");
      return c;
    case Kind::subtitleLanguage:
      if (f.textLanguage.empty()) return std::nullopt;
      c.kind = CureKind::language;
      return c;
    case Kind::subtitleNotUtf8:
      if (f.input < 0 || f.input >= static_cast<int>(checked.encodings.size()) ||
          subCharencName(checked.encodings[f.input].encoding).empty())
        return std::nullopt;
      c.kind = CureKind::charset;
      return c;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> applyCure(const Cure& c, const std::vector<std::string>& args, const Checked& checked) {
  const auto parsed = readFfmpegArgs(args);
  if (!parsed) return args;
  const Plan plan = planOutput(*parsed, checked.probes);
  std::vector<std::string> out = args;
  const auto beforeOutput = [&](std::initializer_list<std::string> words) {
    out.insert(out.begin() + static_cast<long>(parsed->outputAt), words);
  };
  const auto subtitleOption = [&](int ofType) { return "-c:s:" + std::to_string(ofType); };
  // An earlier cure's codec for the stream, the last codec option of all,
  // is replaced rather than followed by another.
  const auto setSubtitleCodec = [&](int ofType, const std::string& codec) {
    if (!parsed->codecs.empty() && parsed->codecs.back().selector == "s:" + std::to_string(ofType))
      out[parsed->codecs.back().at + 1] = codec;
    else
      beforeOutput({subtitleOption(ofType), codec});
  };
  switch (c.kind) {
    case CureKind::container:
      out[parsed->outputAt] = c.facts.path;
      break;
    case CureKind::subtitleCodec:
      setSubtitleCodec(locate(plan, c.stream).ofType, c.facts.codec);
      break;
    case CureKind::stylesKept:
      out[parsed->outputAt] = c.facts.path;
      setSubtitleCodec(locate(plan, c.stream).ofType, "copy");
      break;
    case CureKind::coverAttached:
      out = attachCover(c, args, *parsed, plan);
      break;
    case CureKind::language: {
      // The stream's own language option takes the value; without one, an
      // option of its own goes last, where it wins over any before it.
      const std::string selector = "s:" + std::to_string(c.stream.index);
      const auto own = std::find_if(parsed->metadata.begin(), parsed->metadata.end(), [&](const SelectorOption& m) {
        return m.selector == selector && m.value.starts_with("language=");
      });
      if (own != parsed->metadata.end())
        out[own->at + 1] = "language=" + c.facts.textLanguage;
      else
        beforeOutput({"-metadata:s:" + selector, "language=" + c.facts.textLanguage});
      break;
    }
    case CureKind::charset: {
      // A copy keeps the bytes: each copied stream is written again in its
      // own format, which the charset then reaches.
      int subtitle = 0;
      for (const PlannedStream& s : plan.streams) {
        if (s.type != "subtitle") continue;
        const int k = subtitle++;
        if (s.input == c.input && s.copied) {
          const std::string encoder = ownEncoder(sourceCodec(s, checked.probes));
          if (!encoder.empty()) beforeOutput({subtitleOption(k), encoder});
        }
      }
      const std::string charset(subCharencName(checked.encodings[c.input].encoding));
      out.insert(out.begin() + static_cast<long>(parsed->inputsAt[c.input] - 1), {"-sub_charenc", charset});
      break;
    }
  }
  return out;
}

bool anyCurable(const Checked& checked, CureLevel level) { return nextCure(checked, level, {}).has_value(); }

Cured cure(const Subject& subject, const Checked& first, Prober& prober, CureLevel level) {
  Cured r{.checked = first, .command = subject.command};
  Subject s = subject;
  for (int round = 0; round < kCureRounds; ++round) {
    const std::optional<Cure> next = nextCure(r.checked, level, r.applied);
    if (!next) break;
    std::vector<std::string> argv{r.checked.argv.front()};
    const std::vector<std::string> args = applyCure(*next, argsOf(r.checked), r.checked);
    argv.insert(argv.end(), args.begin(), args.end());
    const std::optional<std::string> line = core::lineOfArguments(argv, core::nativeShell());
    if (!line) {
      r.applied.push_back(*next);
      return Cured{.applied = std::move(r.applied), .checked = first, .command = subject.command, .refused = true};
    }
    s.command = *line;
    s.cmdLength = core::argumentsLine(argv, core::Shell::cmd).size();
    Checked again = check(s, prober);
    // A finding cured before that comes back would start a circle: the
    // cure that brought it back is not applied, and curing stops.
    std::vector<Cure> applied = r.applied;
    applied.push_back(*next);
    const bool back = std::any_of(again.found.begin(), again.found.end(), [&](const Finding& f) {
      return std::any_of(applied.begin(), applied.end(), [&](const Cure& c) { return cures(c, f); });
    });
    if (back) break;
    r.applied = std::move(applied);
    r.checked = std::move(again);
    r.command = *line;
  }
  return r;
}

}  // namespace media
