#include "cli/findings.h"

#include "platform/encoding.h"

namespace cli {

namespace {

std::string u(const std::string& gbk) { return platform::gbkToUtf8(gbk); }

bool isLanguageCode(const std::string& code) {
  if (code.size() != 3) return false;
  for (char c : code)
    if (c < 'a' || c > 'z') return false;
  return true;
}

std::string streamName(const PlannedStream& s, int indexOfType) {
  return s.type + " stream " + std::to_string(indexOfType);
}

}  // namespace

std::vector<Finding> findings(const CheckFacts& facts) {
  std::vector<Finding> found;
  auto error = [&](std::string text, std::string fix) { found.push_back({true, std::move(text), std::move(fix)}); };
  auto warning = [&](std::string text, std::string fix) { found.push_back({false, std::move(text), std::move(fix)}); };

  // Without all its files the command does not even hold its arguments.
  for (const InputFile& f : facts.command->files)
    if (f.used && f.path.empty())
      error("no --" + std::string(f.option) + " given; job " + std::to_string(facts.command->job.number) + " needs it",
            "give --" + std::string(f.option) + " FILE");
  if (!found.empty()) return found;

  auto parsed = readFfmpegArgs(facts.args);
  if (!parsed) {
    error("the command names no input or no output", "check the job's template in data.ini");
    return found;
  }
  bool inputsReadable = true;
  for (size_t i = 0; i < parsed->inputs.size(); ++i) {
    const std::string name = "input " + std::to_string(i) + " '" + u(parsed->inputs[i]) + "'";
    if (parsed->inputs[i].empty()) continue;  // reported above as not given
    if (i < facts.inputExists.size() && !facts.inputExists[i]) {
      error(name + " does not exist", "check the path");
      inputsReadable = false;
    } else if (i < facts.probes.size() && !facts.probes[i].readable) {
      error(name + " cannot be read: " + facts.probes[i].error, "give a media file ffprobe can read");
      inputsReadable = false;
    }
  }

  const Plan plan = planOutput(*parsed, facts.probes);
  for (const std::string& map : plan.emptyMaps)
    error("-map " + map + " names streams the input does not have",
          "end the map with '?' in the template (-map " + map + "?) so it may match nothing, or pick another job");

  const Container container = containerOf(parsed->output);
  if (inputsReadable) {
    std::map<std::string, int> ofType;
    std::vector<std::string> titled;
    for (const PlannedStream& s : plan.streams) {
      const std::string name = streamName(s, ofType[s.type]++);
      if (container == Container::matroska) {
        if (s.type == "subtitle" && s.codec == "mov_text")
          error(name + ": mov_text subtitles cannot go into MKV",
                "use -c:s srt (or -c:s copy for SRT and ASS files) for MKV, or make the output MP4");
        if (s.type == "video" && s.attachedPic)
          warning(name + ": MKV keeps the cover as a plain video track, played before the film",
                  "make the output MP4, or attach the picture (-attach cover.jpg -metadata:s:t mimetype=image/jpeg)");
      }
      if (container == Container::mp4) {
        if (s.type == "subtitle" && (s.codec == "subrip" || s.codec == "ass" || s.codec == "ssa" || s.codec == "webvtt"))
          error(name + ": " + s.codec + " subtitles cannot go into MP4 as they are", "convert them with -c:s mov_text");
        if (s.type == "subtitle" && s.codec == "hdmv_pgs_subtitle")
          error(name + ": PGS (picture) subtitles cannot go into MP4", "make the output MKV");
        if (s.type == "audio" && s.codec == "flac") {
          if (parsed->experimental)
            warning(name + ": FLAC in MP4 is experimental; many players cannot play it", "make the output MKV");
          else
            error(name + ": ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
                  "make the output MKV, or add -strict -2 to the template");
        }
        if (!s.title.empty()) titled.push_back(name);
      }
      if (!s.language.empty() && !isLanguageCode(s.language) && container != Container::unknown)
        warning(name + ": language '" + u(s.language) + "' is not a three-letter ISO 639-2 code; " +
                    containerName(container) + (container == Container::mp4 ? " stores 'und' instead" : " players may not know it"),
                "use a code such as eng, chi, jpn");
    }
    if (!titled.empty()) {
      std::string list;
      for (const std::string& t : titled) list += (list.empty() ? "" : ", ") + t;
      warning("MP4 keeps track titles where few players and not ffprobe read them (" + list + ")",
              "make the output MKV if the titles matter");
    }
  }

  if (facts.outputExists)
    warning("the output '" + u(parsed->output) + "' exists" +
                (parsed->overwrite ? " and will be overwritten (-y)" : "; ffmpeg will ask before overwriting it"),
            "move it away, or accept that it is replaced");
  if (facts.cmdLength > kCmdLineLimit) {
    std::string text = "the command is " + std::to_string(facts.cmdLength) + " characters long; cmd takes at most " +
                       std::to_string(kCmdLineLimit);
    if (facts.windows)
      error(text, "use shorter paths (move the files to a short folder)");
    else
      warning(text + " (the window on Windows could not run it)", "use shorter paths");
  }
  return found;
}

std::string report(const std::vector<Finding>& found) {
  std::string text;
  int errors = 0, warnings = 0;
  for (const Finding& f : found) {
    (f.error ? errors : warnings)++;
    text += std::string(f.error ? "error: " : "warning: ") + f.text + "; fix: " + f.fix + "\n";
  }
  text += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
          (warnings == 1 ? " warning\n" : " warnings\n");
  return text;
}

bool anyError(const std::vector<Finding>& found) {
  for (const Finding& f : found)
    if (f.error) return true;
  return false;
}

}  // namespace cli
