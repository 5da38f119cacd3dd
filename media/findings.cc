#include "media/findings.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "core/input_catalogue.h"
#include "platform/encoding.h"
#include "platform/path.h"
#include "text/ascii.h"

#include "media/containers.h"
#include "media/ffmpeg_plan.h"

namespace media {

namespace {

bool isLanguageCode(const std::string& code) {
  if (code.size() != 3) return false;
  for (char c : code)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// The input of a box (core/input_catalogue.h): the kind of stream its file
// must hold (none for an input that gives no stream), and the box that sets
// the language of the streams taken from it.
const core::InputKind* ruleOf(const std::string& field) { return core::inputNamed(field); }

// The box that gave the command's input `path`; empty when none did (an
// input the template names itself).
std::string boxOf(const CheckFacts& facts, const std::string& path) {
  for (const Box& b : facts.boxes)
    if (!b.path.empty() && b.path == path) return b.field;
  return "";
}

std::string streamField(const std::map<std::string, std::string>& stream, const std::string& key) {
  const auto it = stream.find(key);
  return it == stream.end() ? std::string() : it->second;
}

// How long ffprobe says a file lasts, in seconds; 0 when it does not say
// (a text subtitle file, a picture).
double lastsOf(const Probe& probe) {
  const auto it = probe.format.find("duration");
  if (it == probe.format.end()) return 0;
  double seconds = 0;
  const char* begin = it->second.data();
  const auto [end, error] = std::from_chars(begin, begin + it->second.size(), seconds);
  return error == std::errc() && end == begin + it->second.size() && seconds > 0 ? seconds : 0;
}

// The -i index of the video: the input the video box gave, else the first.
int mainInput(const CheckFacts& facts, const FfmpegArgs& parsed) {
  for (const Box& b : facts.boxes)
    if (b.field == "{v}" && !b.path.empty())
      for (size_t i = 0; i < parsed.inputs.size(); ++i)
        if (parsed.inputs[i] == b.path) return static_cast<int>(i);
  return 0;
}

// The output's name (after its last separator) as UTF-8.
std::string nameOf(const std::string& output) {
  const size_t cut = output.find_last_of(std::string("/") + platform::kPathSeparator);
  return platform::gbkToUtf8(cut == std::string::npos ? output : output.substr(cut + 1));
}

// Whether a stream's language (as the command sets it, GBK; empty when it
// sets none) is `code`, an ISO 639-2 code, under any of its usual names.
bool sameLanguage(const std::string& given, std::string_view code) {
  struct Names {
    std::string_view code;
    std::string_view names[4];
  };
  static constexpr Names kNames[] = {
      {"chi", {"zho", "zh", "chs", "cht"}}, {"jpn", {"ja", "jp"}}, {"kor", {"ko"}}, {"rus", {"ru"}}};
  const std::string lower = text::lowerAscii(given);
  if (lower == code) return true;
  for (const Names& n : kNames)
    if (n.code == code) return std::find(std::begin(n.names), std::end(n.names), lower) != std::end(n.names) && !lower.empty();
  return false;
}

}  // namespace

bool readAsItIs(const FfmpegArgs& args, const Plan& plan, size_t input, TextEncoding encoding) {
  const std::string_view charset = subCharencName(encoding);
  if (charset.empty() || input >= args.charsets.size() || text::lowerAscii(args.charsets[input]) != text::lowerAscii(charset))
    return false;
  return std::none_of(plan.streams.begin(), plan.streams.end(), [&](const PlannedStream& s) {
    return s.input == static_cast<int>(input) && s.copied;
  });
}

std::vector<Finding> findings(const CheckFacts& facts) {
  std::vector<Finding> found;
  auto add = [&](Kind kind) -> Finding& {
    found.push_back(Finding{.kind = kind});
    return found.back();
  };

  // Without all its files the command does not even hold its arguments.
  for (const Box& b : facts.boxes)
    if (b.used && b.path.empty()) {
      Finding& f = add(Kind::notGiven);
      f.field = b.field;
      f.job = facts.job;
    }
  if (!found.empty()) return found;

  auto parsed = readFfmpegArgs(facts.args);
  if (!parsed) {
    add(Kind::noInputOrOutput);
    return found;
  }
  if (!hasExtension(parsed->output)) add(Kind::noExtension).path = parsed->output;
  for (size_t i = 0; i < parsed->inputs.size() && i < facts.inputIsOutput.size(); ++i)
    if (facts.inputIsOutput[i]) {
      Finding& f = add(Kind::outputIsInput);
      f.path = parsed->output;
      f.input = static_cast<int>(i);
    }
  const Plan plan = planOutput(*parsed, facts.probes);
  bool inputsReadable = true;
  std::vector<bool> wrongKind(parsed->inputs.size(), false);
  for (size_t i = 0; i < parsed->inputs.size(); ++i) {
    const std::string& path = parsed->inputs[i];
    if (path.empty()) continue;  // reported above as not given
    const std::string box = boxOf(facts, path);
    auto input = [&](Kind kind) -> Finding& {
      Finding& f = add(kind);
      f.input = static_cast<int>(i);
      f.path = path;
      f.field = box;
      return f;
    };
    if (i < facts.inputExists.size() && !facts.inputExists[i]) {
      input(Kind::inputMissing);
      inputsReadable = false;
    } else if (i < facts.probes.size() && !facts.probes[i].readable) {
      input(Kind::inputUnreadable).detail = facts.probes[i].error;
      inputsReadable = false;
    } else if (i < facts.probes.size() && !box.empty()) {
      // A file in a box that has no stream of the box's kind: a picture given
      // as a subtitle, a subtitle as audio.
      const core::InputKind* rule = ruleOf(box);
      if (rule && !rule->streamType.empty() && facts.probes[i].count(rule->streamType) == 0) {
        input(Kind::wrongKind).streamType = std::string(rule->streamType);
        wrongKind[i] = true;
      }
    }
    const TextDetection text = i < facts.encodings.size() ? facts.encodings[i] : TextDetection{};
    const TextEncoding encoding = text.encoding;
    if (encoding == TextEncoding::unknown) {
      Finding& f = input(Kind::subtitleUnknownText);
      for (const TextEncoding e : text.candidates) f.candidates.emplace_back(encodingName(e));
    } else if (!readByFfmpeg(text) && !readAsItIs(*parsed, plan, i, encoding)) {
      input(facts.convertsEncodings ? Kind::subtitleConverted : Kind::subtitleNotUtf8).encoding =
          encodingName(encoding);
    }
  }

  for (const std::string& map : plan.emptyMaps) {
    const int input = inputOfMap(map);
    if (input >= 0 && input < static_cast<int>(wrongKind.size()) && wrongKind[input]) continue;  // said above
    Finding& f = add(Kind::emptyMap);
    f.map = map;
    if (input >= 0 && input < static_cast<int>(parsed->inputs.size())) f.field = boxOf(facts, parsed->inputs[input]);
  }

  const Container container = containerOf(parsed->output);
  const std::optional<ContainerRule> rule = containerRule(parsed->output);
  // The box that sets a stream's language: that of the audio or subtitle
  // box its input came from ("{al1}"), or empty.
  auto languageField = [&](const PlannedStream& s) -> std::string {
    if (s.input < 0 || s.input >= static_cast<int>(parsed->inputs.size())) return "";
    const core::InputKind* rule = ruleOf(boxOf(facts, parsed->inputs[s.input]));
    return rule ? std::string(rule->language.placeholder) : "";
  };
  if (inputsReadable) {
    std::map<std::string, int> ofType;
    std::vector<StreamRef> titled;
    for (const PlannedStream& s : plan.streams) {
      const StreamRef name{s.type, ofType[s.type]++};
      auto stream = [&](Kind kind) -> Finding& {
        Finding& f = add(kind);
        f.stream = name;
        return f;
      };
      if (container == Container::matroska) {
        if (s.type == "subtitle" && s.codec == "mov_text") stream(Kind::movTextInMkv);
        if (s.type == "video" && s.attachedPic) {
          if (!facts.verifiesOutput) {
            stream(Kind::coverInMkv);
          } else {
            Finding& f = stream(Kind::coverNotKept);
            f.container = "MKV";
            f.instead = "mp4";
          }
        }
      }
      if (container == Container::mp4) {
        if (s.type == "subtitle" && (s.codec == "subrip" || s.codec == "ass" || s.codec == "ssa" || s.codec == "webvtt"))
          stream(Kind::textSubtitlesInMp4).codec = s.codec;
        if (s.type == "subtitle" && s.codec == "hdmv_pgs_subtitle") stream(Kind::pgsInMp4);
        if (s.type == "audio" && s.codec == "flac")
          stream(parsed->experimental ? Kind::flacInMp4Experimental : Kind::flacInMp4);
        // An older ffmpeg takes Opus into MP4 only with -strict -2.
        if (s.type == "audio" && s.codec == "opus" && !parsed->experimental && facts.ffmpeg.known &&
            !facts.ffmpeg.formatAtLeast(kOpusInMp4Major, kOpusInMp4Minor))
          stream(Kind::opusNeedsNewerFfmpeg).detail = facts.ffmpeg.name;
        if (!s.title.empty()) titled.push_back(name);
      }
      if (rule) {
        auto lost = [&](Kind kind) -> Finding& {
          Finding& f = stream(kind);
          f.container = rule->name;
          f.instead = rule->instead;
          return f;
        };
        const std::string_view codecs = s.type == "video"      ? rule->video
                                        : s.type == "audio"    ? rule->audio
                                        : s.type == "subtitle" ? rule->subtitle
                                                               : std::string_view();
        if (s.type == "video" && s.attachedPic) {
          if (!rule->keepsCover) lost(Kind::coverNotKept);
        } else if (!takesCodec(codecs, s.codec)) {
          lost(Kind::streamRefused).codec = s.codec;
        }
        if (!rule->keepsLanguage && !s.language.empty() && s.language != "und")
          lost(Kind::languageNotKept).language = s.language;
        if (!rule->keepsTitle && !s.title.empty()) lost(Kind::titleNotKept);
      }
      if (s.type == "subtitle" && s.input >= 0 && s.input < static_cast<int>(facts.encodings.size())) {
        const std::string& written = facts.encodings[s.input].language;
        if (!written.empty() && !sameLanguage(s.language, written)) {
          Finding& f = stream(Kind::subtitleLanguage);
          f.language = s.language.empty() ? "und" : s.language;
          f.textLanguage = written;
          f.field = languageField(s);
        }
      }
      if (!s.language.empty() && !isLanguageCode(s.language) && container != Container::unknown) {
        Finding& f = stream(container == Container::mp4 ? Kind::languageInMp4 : Kind::languageInMkv);
        f.language = s.language;
        f.field = languageField(s);
      }
    }
    if (!titled.empty()) add(Kind::titlesInMp4).streams = titled;

    // Without a -map ffmpeg picks the streams itself: nothing below is known.
    if (!plan.streams.empty()) {
      const int video = mainInput(facts, *parsed);
      const Probe* videoProbe = video < static_cast<int>(facts.probes.size()) ? &facts.probes[video] : nullptr;
      auto sourceOf = [&](const PlannedStream& s) -> const std::map<std::string, std::string>* {
        if (s.input < 0 || s.input >= static_cast<int>(facts.probes.size())) return nullptr;
        const Probe& p = facts.probes[s.input];
        return s.inputStream < static_cast<int>(p.streams.size()) ? &p.streams[s.inputStream] : nullptr;
      };

      // The video's own audio and subtitles that no map takes.
      if (videoProbe) {
        std::vector<StreamRef> left;
        std::map<std::string, int> ofType;
        for (size_t k = 0; k < videoProbe->streams.size(); ++k) {
          const std::string type = streamField(videoProbe->streams[k], "codec_type");
          const int index = ofType[type]++;
          if (type != "audio" && type != "subtitle") continue;
          const bool taken = std::any_of(plan.streams.begin(), plan.streams.end(), [&](const PlannedStream& s) {
            return s.input == video && s.inputStream == static_cast<int>(k);
          });
          if (!taken) left.push_back({type, index});
        }
        if (!left.empty()) {
          Finding& f = add(Kind::streamsLeftOut);
          f.streams = left;
          f.input = video;
          f.path = parsed->inputs[video];
          f.field = boxOf(facts, f.path);
        }
      }

      // Audio tracks the command marks default. ffmpeg (5.1) keeps the
      // inputs' marks only when the command sets none, and then on the first
      // stream of each type alone; once it sets any, the streams it does not
      // name lose theirs. Two defaults come only from the command.
      std::vector<StreamRef> defaults;
      int audio = 0;
      for (const PlannedStream& s : plan.streams) {
        if (s.type != "audio") continue;
        const StreamRef name{s.type, audio++};
        if (s.dispositionSet && s.isDefault == 1) defaults.push_back(name);
      }
      if (defaults.size() > 1) add(Kind::defaultAudioTwice).streams = defaults;

      // An added audio or subtitle track that outlasts the video: the output
      // lasts as long as the longest of its streams, unless -shortest.
      const double videoLasts = videoProbe ? lastsOf(*videoProbe) : 0;
      if (videoLasts > 0 && !parsed->shortest) {
        std::vector<int> longer;
        double outputLasts = videoLasts;
        for (size_t i = 0; i < parsed->inputs.size() && i < facts.probes.size(); ++i) {
          if (static_cast<int>(i) == video) continue;
          const bool added = std::any_of(plan.streams.begin(), plan.streams.end(), [&](const PlannedStream& s) {
            return s.input == static_cast<int>(i) && (s.type == "audio" || s.type == "subtitle");
          });
          const double lasts = lastsOf(facts.probes[i]);
          if (!added || lasts <= videoLasts + kLongerBy) continue;
          longer.push_back(static_cast<int>(i));
          outputLasts = std::max(outputLasts, lasts);
        }
        for (int i : longer) {
          Finding& f = add(Kind::trackLonger);
          f.input = i;
          f.path = parsed->inputs[i];
          f.field = boxOf(facts, f.path);
          f.lasts = lastsOf(facts.probes[i]);
          f.videoLasts = videoLasts;
          f.outputLasts = outputLasts;
        }
      }

      // ASS and SSA made mov_text keep their text and lose their styles.
      if (container == Container::mp4) {
        int subtitle = 0;
        for (const PlannedStream& s : plan.streams) {
          if (s.type != "subtitle") continue;
          const StreamRef name{s.type, subtitle++};
          const auto* source = sourceOf(s);
          const std::string from = source ? streamField(*source, "codec_name") : "";
          if (s.codec == "mov_text" && (from == "ass" || from == "ssa")) {
            Finding& f = add(Kind::stylesLost);
            f.stream = name;
            f.codec = from;
          }
        }
      }
    }
  }

  if (facts.outputExists) add(facts.overwrite ? Kind::outputReplaced : Kind::outputExists).path = parsed->output;
  if (const size_t bytes = nameOf(parsed->output).size(); bytes > kNameLimit) {
    Finding& f = add(Kind::outputNameTooLong);
    f.path = parsed->output;
    f.length = bytes;
  }
  if (facts.outputFolder != FolderProblem::none) {
    Finding& f = add(Kind::outputFolder);
    f.path = parsed->output;
    f.folder = facts.outputFolder;
  }
  if (facts.cmdLength > kCmdLineLimit)
    add(facts.windows ? Kind::commandTooLong : Kind::commandTooLongForCmd).length = facts.cmdLength;
  return found;
}

}  // namespace media
