#include "media/findings.h"

#include <map>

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

// The kind of stream each file box's file must hold, and the box that sets
// the language of the streams taken from it.
struct BoxRule {
  std::string_view field;
  std::string_view type;  // as ffprobe names it
  std::string_view languageField;
};
constexpr BoxRule kBoxRules[] = {
    {"{v}", "video", ""},         {"{c}", "video", ""},          {"{a1}", "audio", "{al1}"},
    {"{a2}", "audio", "{al2}"},   {"{s1}", "subtitle", "{sl1}"}, {"{s2}", "subtitle", "{sl2}"},
};

const BoxRule* ruleOf(const std::string& field) {
  for (const BoxRule& r : kBoxRules)
    if (r.field == field) return &r;
  return nullptr;
}

// The box that gave the command's input `path`; empty when none did (an
// input the template names itself).
std::string boxOf(const CheckFacts& facts, const std::string& path) {
  for (const Box& b : facts.boxes)
    if (!b.path.empty() && b.path == path) return b.field;
  return "";
}

// The -i index a map takes its streams from ("1:a" -> 1), or -1 (also for
// more digits than any command has inputs).
int inputOfMap(const std::string& map) {
  int n = 0;
  size_t i = 0;
  for (; i < map.size() && map[i] >= '0' && map[i] <= '9'; ++i) {
    if (i >= 6) return -1;
    n = n * 10 + (map[i] - '0');
  }
  return i == 0 ? -1 : n;
}

}  // namespace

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
      const BoxRule* rule = ruleOf(box);
      if (rule && facts.probes[i].count(rule->type) == 0) {
        input(Kind::wrongKind).streamType = rule->type;
        wrongKind[i] = true;
      }
    }
    const TextEncoding encoding = i < facts.encodings.size() ? facts.encodings[i] : TextEncoding::utf8;
    if (encoding == TextEncoding::unknown) {
      input(Kind::subtitleUnknownText);
    } else if (encoding != TextEncoding::utf8) {
      input(facts.convertsEncodings ? Kind::subtitleConverted : Kind::subtitleNotUtf8).encoding =
          encodingName(encoding);
    }
  }

  const Plan plan = planOutput(*parsed, facts.probes);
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
    const BoxRule* rule = ruleOf(boxOf(facts, parsed->inputs[s.input]));
    return rule ? std::string(rule->languageField) : "";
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
      if (!s.language.empty() && !isLanguageCode(s.language) && container != Container::unknown) {
        Finding& f = stream(container == Container::mp4 ? Kind::languageInMp4 : Kind::languageInMkv);
        f.language = s.language;
        f.field = languageField(s);
      }
    }
    if (!titled.empty()) add(Kind::titlesInMp4).streams = titled;
  }

  if (facts.outputExists) add(facts.overwrite ? Kind::outputReplaced : Kind::outputExists).path = parsed->output;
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
