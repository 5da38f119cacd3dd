/*
 * Turns the facts a caller gathered about one composed ffmpeg command into a list of errors and
 * warnings, each with a fix, and formats that list for the user. `findings` works in stages:
 * inputs the job needs but nobody gave, then arguments that cannot be parsed, then each input's
 * existence, readability and stream kind. After that come the streams the planned output would
 * carry against its container, and last the output file, its folder and the command's length. Two
 * of these stages return early, because later checks would only echo them. `report` and `anyError`
 * read the list `findings` returns.
 */
#include "cli/findings.h"

#include "platform/encoding.h"

namespace cli {

namespace {

// Paths and language tags from the arguments are GBK, while a Finding's text is UTF-8, so every
// such value passes through here before it goes into a message.
std::string u(const std::string& gbk) { return platform::gbkToUtf8(gbk); }

// True only for exactly three lowercase ASCII letters: "eng" passes, while "EN", "en" and "en-US"
// fail.
bool isLanguageCode(const std::string& code) {
  if (code.size() != 3) return false;
  for (char c : code)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// The index counts streams of one type only, so the second audio stream is "audio stream 1" even
// when a video stream comes before it.
std::string streamName(const PlannedStream& s, int indexOfType) {
  return s.type + " stream " + std::to_string(indexOfType);
}

// The kind of stream each input option's file must hold.
struct BoxKind {
  std::string_view option;
  std::string_view type;   // as ffprobe names it
  std::string_view files;  // what to give instead, for the fix
};
// An option is looked up by its name, so each input option meets exactly one entry; several
// options may share a stream type.
constexpr BoxKind kBoxKinds[] = {
    {"video", "video", "a video file"},
    {"cover", "video", "a picture (.jpg, .png)"},
    {"audio1", "audio", "an audio file (.ac3, .flac, ...)"},
    {"audio2", "audio", "an audio file (.ac3, .flac, ...)"},
    {"subtitle1", "subtitle", "a subtitle file (.srt, .ass)"},
    {"subtitle2", "subtitle", "a subtitle file (.srt, .ass)"},
};

// The input option ("--video") that gave the command's input `path`; empty
// when none did (an input the template names itself).
std::string optionOf(const JobCommand& command, const std::string& path) {
  // Empty paths are skipped so that an option nobody gave never matches an empty input; when two
  // options share a path, the first one listed is named.
  for (const InputFile& f : command.files)
    if (!f.path.empty() && f.path == path) return "--" + std::string(f.option);
  return "";
}

// The -i index a map takes its streams from ("1:a" -> 1), or -1 (also for
// more digits than any command has inputs).
int inputOfMap(const std::string& map) {
  // At most six digits are read, so `n` stays far below int's range; "12:v" gives 12, ":a" and "a"
  // give -1.
  int n = 0;
  size_t i = 0;
  for (; i < map.size() && map[i] >= '0' && map[i] <= '9'; ++i) {
    if (i >= 6) return -1;
    n = n * 10 + (map[i] - '0');
  }
  return i == 0 ? -1 : n;
}

}  // namespace

// Errors and warnings go into one list in the order the checks run, and that list is also what
// `report` prints.
std::vector<Finding> findings(const CheckFacts& facts) {
  std::vector<Finding> found;
  auto error = [&](std::string text, std::string fix) { found.push_back({true, std::move(text), std::move(fix)}); };
  auto warning = [&](std::string text, std::string fix) { found.push_back({false, std::move(text), std::move(fix)}); };

  // Without all its files the command does not even hold its arguments.
  for (const InputFile& f : facts.command->files)
    if (f.used && f.path.empty())
      error("no --" + std::string(f.option) + " given; job " + std::to_string(facts.command->job.number) + " needs it",
            "give --" + std::string(f.option) + " FILE");
  // With a needed file missing, the arguments hold empty paths, and every later check would only
  // repeat this one.
  if (!found.empty()) return found;

  auto parsed = readFfmpegArgs(facts.args);
  if (!parsed) {
    error("the command names no input or no output",
          "choose another job (see 'muxbrisk-cli jobs'), or mend this one's command in data.ini");
    return found;
  }
  bool inputsReadable = true;
  // Remembers inputs already reported as holding the wrong kind of stream, so that a -map into
  // them is not reported a second time below.
  std::vector<bool> wrongKind(parsed->inputs.size(), false);
  for (size_t i = 0; i < parsed->inputs.size(); ++i) {
    const std::string name = "input " + std::to_string(i) + " '" + u(parsed->inputs[i]) + "'";
    if (parsed->inputs[i].empty()) continue;  // reported above as not given
    const std::string option = optionOf(*facts.command, parsed->inputs[i]);
    const std::string given = option.empty() ? "the input" : option;
    // `inputExists` and `probes` may be shorter than the inputs; an input with no entry in them
    // skips that check rather than failing it.
    if (i < facts.inputExists.size() && !facts.inputExists[i]) {
      error(name + " does not exist", "check the path given to " + given);
      inputsReadable = false;
    } else if (i < facts.probes.size() && !facts.probes[i].readable) {
      error(name + " cannot be read: " + facts.probes[i].error, "give " + given + " a media file ffprobe can read");
      inputsReadable = false;
    } else if (i < facts.probes.size() && !option.empty()) {
      // A file in a box that has no stream of the box's kind: a picture given
      // as a subtitle, a subtitle as audio.
      for (const BoxKind& k : kBoxKinds) {
        // For example, --cover given a .srt file: the "cover" entry matches the option, the probe
        // counts no video stream, and an error names "a picture (.jpg, .png)" as the fix.
        if ("--" + std::string(k.option) != option || facts.probes[i].count(k.type) > 0) continue;
        error(name + " given as " + option + " has no " + std::string(k.type) + " stream",
              "give " + option + " " + std::string(k.files));
        wrongKind[i] = true;
      }
    }
  }

  const Plan plan = planOutput(*parsed, facts.probes);
  for (const std::string& map : plan.emptyMaps) {
    const int input = inputOfMap(map);
    // The input here already drew a wrong-kind error, which explains why its map is empty.
    if (input >= 0 && input < static_cast<int>(wrongKind.size()) && wrongKind[input]) continue;  // said above
    const std::string option =
        input >= 0 && input < static_cast<int>(parsed->inputs.size()) ? optionOf(*facts.command, parsed->inputs[input]) : "";
    error("-map " + map + " names streams the input does not have",
          (option.empty() ? std::string() : "give " + option + " a file that has them, or ") +
              "choose a job that does not map them (see 'muxbrisk-cli jobs')");
  }

  const Container container = containerOf(parsed->output);
  // The option that sets a stream's language: that of the audio or subtitle
  // box its input came from ("--audio1-lang"), or empty.
  auto languageOption = [&](const PlannedStream& s) -> std::string {
    // Streams whose input index falls outside the parsed inputs have no option to name.
    if (s.input < 0 || s.input >= static_cast<int>(parsed->inputs.size())) return "";
    const std::string option = optionOf(*facts.command, parsed->inputs[s.input]);
    // Only the audio and subtitle boxes have a language option, so "--audio2" gives
    // "--audio2-lang" while "--video" gives nothing.
    if (!option.starts_with("--audio") && !option.starts_with("--subtitle")) return "";
    return option + "-lang";
  };
  // Stream checks run only when no input was reported as missing or unreadable, so they do not
  // pile more messages onto an input the user must fix anyway.
  if (inputsReadable) {
    std::map<std::string, int> ofType;
    std::vector<std::string> titled;
    for (const PlannedStream& s : plan.streams) {
      // The post-increment numbers each type from zero: the first subtitle is "subtitle stream 0",
      // the next one "subtitle stream 1".
      const std::string name = streamName(s, ofType[s.type]++);
      if (container == Container::matroska) {
        if (s.type == "subtitle" && s.codec == "mov_text")
          error(name + ": mov_text subtitles cannot go into MKV",
                "give --output NAME.mp4, or choose a job that writes srt (see 'muxbrisk-cli jobs')");
        if (s.type == "video" && s.attachedPic)
          warning(name + ": MKV keeps the cover as a plain video track, played before the film",
                  "give --output NAME.mp4 to keep it as a cover");
      }
      if (container == Container::mp4) {
        if (s.type == "subtitle" && (s.codec == "subrip" || s.codec == "ass" || s.codec == "ssa" || s.codec == "webvtt"))
          error(name + ": " + s.codec + " subtitles cannot go into MP4 as they are",
                "give --output NAME.mkv, or choose a job that converts them to mov_text (see 'muxbrisk-cli jobs')");
        if (s.type == "subtitle" && s.codec == "hdmv_pgs_subtitle")
          error(name + ": PGS (picture) subtitles cannot go into MP4", "give --output NAME.mkv");
        if (s.type == "audio" && s.codec == "flac") {
          // With -strict -2 in the command ffmpeg accepts FLAC in MP4, so it drops from an error
          // to a warning.
          if (parsed->experimental)
            warning(name + ": FLAC in MP4 is experimental; many players cannot play it", "give --output NAME.mkv");
          else
            error(name + ": ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
                  "give --output NAME.mkv");
        }
        // Titled MP4 streams are gathered here and reported together in a single warning after the
        // loop.
        if (!s.title.empty()) titled.push_back(name);
      }
      // An unknown container is skipped, because there is no rule to say what happens to the tag;
      // "en" in an MKV warns that players may not know it.
      if (!s.language.empty() && !isLanguageCode(s.language) && container != Container::unknown)
        warning(name + ": language '" + u(s.language) + "' is not a three-letter ISO 639-2 code; " +
                    containerName(container) + (container == Container::mp4 ? " stores 'und' instead" : " players may not know it"),
                "give a code such as eng, chi, jpn" + (languageOption(s).empty() ? std::string() : " with " + languageOption(s)));
    }
    if (!titled.empty()) {
      std::string list;
      // Joins the names with ", ", for example "audio stream 0, subtitle stream 0".
      for (const std::string& t : titled) list += (list.empty() ? "" : ", ") + t;
      warning("MP4 keeps track titles where few players and not ffprobe read them (" + list + ")",
              "give --output NAME.mkv if the titles matter");
    }
  }

  // An existing output is only an error when --overwrite was not given.
  if (facts.outputExists) {
    if (facts.overwrite)
      warning("the output '" + u(parsed->output) + "' exists and will be replaced (--overwrite)",
              "leave out --overwrite to keep it");
    else
      error("the output '" + u(parsed->output) + "' exists",
            "give --overwrite to replace it, --output FILE for another name, or move it away");
  }
  if (!facts.outputFolderProblem.empty())
    error("the output '" + u(parsed->output) + "' cannot be written: " + facts.outputFolderProblem,
          "give --output FILE in a folder you can write to");
  // A command over 8191 characters is an error only where cmd runs it; elsewhere it is a warning
  // about Windows.
  if (facts.cmdLength > kCmdLineLimit) {
    std::string text = "the command is " + std::to_string(facts.cmdLength) + " characters long; cmd takes at most " +
                       std::to_string(kCmdLineLimit);
    if (facts.windows)
      error(text, "use shorter paths (move the files to a short folder, or give a short --output FILE)");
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
  // The nouns follow the counts: one error and two findings that are warnings give "1 error, 2
  // warnings".
  text += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
          (warnings == 1 ? " warning\n" : " warnings\n");
  return text;
}

// Returns false on an empty list; warnings alone never make it true.
bool anyError(const std::vector<Finding>& found) {
  for (const Finding& f : found)
    if (f.error) return true;
  return false;
}

}  // namespace cli
