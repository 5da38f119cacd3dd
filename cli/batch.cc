// muxbrisk-cli batch: one job over every video of a folder, each paired with
// its sidecar files by name.
#include <atomic>
#include <mutex>
#include <thread>

#include "core/input_catalogue.h"
#include "core/presets.h"
#include "cli/ffmpeg_run.h"
#include "cli/interrupt.h"
#include "cli/job_inputs.h"
#include "cli/make_output.h"
#include "cli/output_place.h"
#include "cli/preflight.h"
#include "cli/sidecars.h"
#include "cli/subcommands.h"
#include "media/text_encoding.h"
#include "media/verify.h"
#include "platform/console.h"
#include "platform/directories.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"
#include "text/ascii.h"

namespace cli {

const std::string kBatchUsage = std::string(
    "Usage: muxbrisk-cli batch JOB DIR [--jobs N] [--output-dir DIR] [--format EXT] [--dry-run]\n"
    "                          [--overwrite] [--force] [--fix[=all]]\n"
    "\n"
    "Runs the job (its number, its name, or the start of one name) for every video in DIR\n"
    "(.mkv .mp4 .ts .m4v .mov .avi; not the NAME_out outputs), with the files beside it\n"
    "that share its name: subtitles (NAME.srt, NAME.eng.srt, NAME.chs.forced.srt,\n"
    "NAME.ass) in name order for subtitle 1 and 2, audio (NAME.ac3, .dts, .flac, ...) for\n"
    "audio 1 and 2, a picture NAME.jpg or a lone cover.jpg as the cover. A language tag in\n"
    "the name is the stream's language: an ISO 639-2 code (eng, chi), a two-letter code\n"
    "(en, zh, ja), chs/sc/zh-Hans/gb (chi, with the title 'simplified Chinese' in\n"
    "Chinese) or cht/tc/zh-Hant/big5 (chi, titled 'traditional Chinese'); eng and chi get\n"
    "the window's titles. 'forced' gives the subtitle the forced disposition; 'sdh' and\n"
    "'cc' are added to its title. Every file beside a video that the job leaves out is\n"
    "named, with why, on standard error.\n"
    "Each video is checked first and runs only when the check finds no error (or with\n"
    "--force); with --fix its command is cured first, and the cures of each video are\n"
    "named below the table, one line each. An existing output is kept unless --overwrite: skipped when the record\n"
    "beside it (NAME_out.EXT.muxbrisk) says this job and command made it, else reported\n"
    "as a conflict. At most N ffmpeg processes run at once (default: the number of\n"
    "cores; -jN works too). ffmpeg writes to temporary files; each output is verified\n"
    "with ffprobe before it takes its name. Ctrl+C, SIGTERM and SIGHUP stop the running\n"
    "ffmpeg processes, remove their temporary files, start no further video and report\n"
    "the finished ones, which are kept (exit status 130; 143 for SIGTERM, 129 for\n"
    "SIGHUP). Temporary files a killed run left in DIR are removed first, each named.\n"
    "Ends with a table of the results. Folders count by their real paths, so a rerun\n"
    "finds its outputs however DIR was typed.\n"
    "Exit status: 0 when every video was done or skipped, 1 when any failed.\n"
    "\n"
    "  --jobs N, -jN     at most N ffmpeg processes at once\n"
    "  --dry-run         print, for each video, the files paired to each input and the\n"
    "                    output, and the files beside it left out, with why; run nothing\n"
    "  --overwrite       replace existing outputs\n"
    "  --force           run a video even when its check finds an error\n") +
                                std::string(kOutputPlaceHelp) + std::string(kFixHelp);

namespace {

namespace fs = std::filesystem;

// The titles of Chinese subtitles whose name says their script.
constexpr std::string_view kSimplifiedTitle = "简体中文", kTraditionalTitle = "繁体中文";

// The language and title of a stream from its file's name (or a subtitle's
// text); without a code the window's preset for that stream. A name that says the
// script of Chinese gives its title; SDH and CC are added to the title.
void setStream(const Sidecar& s, std::string& language, std::string& title, const core::StreamPreset& preset,
               const core::StreamPreset& english, const core::StreamPreset& chinese) {
  // Without a language in the name, the slot's preset supplies both language and title as they
  // stand; a note such as sdh or cc is still added below.
  if (s.language.empty()) {
    language = preset.language;
    title = preset.title;
  } else {
    language = s.language;
    // The script from the name wins over the language, so a chs subtitle gets the simplified title
    // even though its language also matches the Chinese preset. Otherwise English or Chinese get
    // that preset's title, and any other code becomes its own title: for example jpn is titled
    // "jpn".
    title = s.script == Script::simplified             ? std::string(kSimplifiedTitle)
            : s.script == Script::traditional          ? std::string(kTraditionalTitle)
            : s.language == english.language           ? std::string(english.title)
            : s.language == chinese.language           ? std::string(chinese.title)
                                                       : s.language;
  }
  // The note is added after a space in both branches, so an English SDH subtitle is titled with
  // the English preset's title followed by " sdh".
  if (!s.note.empty()) title += " " + s.note;
}

// A text subtitle whose name says no language: the language its text is
// written in, when the text tells it (and for Chinese in GBK or Big5, the
// script too).
Sidecar withTextLanguage(const Sidecar& s, const std::string& path) {
  // The extension is what follows the last dot, lowercased; a name without a dot gives an empty
  // extension, which fails the test below and returns the sidecar unchanged.
  const size_t dot = s.name.rfind('.');
  const std::string ext = text::lowerAscii(dot == std::string::npos ? "" : s.name.substr(dot + 1));
  // Only subtitles whose name gave no language are read, and only the text formats srt, ass and
  // ssa; anything else is returned as it came.
  if (!s.language.empty() || (ext != "srt" && ext != "ass" && ext != "ssa")) return s;
  const auto bytes = platform::readFile(path);
  // An unreadable file leaves the sidecar as it was, so the stream falls back to its preset.
  if (!bytes) return s;
  const media::TextDetection text = media::detectText(*bytes);
  Sidecar found = s;
  // The detected language replaces the empty one; if it is still empty, setStream uses the preset.
  found.language = text.language;
  // A script the name already stated is kept. Only an unknown script is taken from the encoding:
  // GB18030 gives simplified, Big5 gives traditional, and any other encoding leaves it unknown.
  if (found.script == Script::unknown)
    found.script = text.encoding == media::TextEncoding::gb18030 ? Script::simplified
                   : text.encoding == media::TextEncoding::big5  ? Script::traditional
                                                                 : Script::unknown;
  return found;
}

// Where the outputs go: --output-dir and --format (empty: beside the video,
// in the video's container).
struct OutputPlace {
  std::string folder, format;  // GBK
};

// The scheme letters the episodes' files go by, as core/input_catalogue.h
// gives them.
constexpr bool lettersOfTheCatalogue() {
  // These are the letters that takes() is asked about in this file; if the catalogue gave a letter
  // to another input, the static_assert below stops the build.
  constexpr std::pair<char, std::string_view> kUsed[] = {
      {'B', "cover"}, {'C', "audio1"}, {'D', "audio2"}, {'E', "subtitle1"}, {'F', "subtitle2"}};
  // By index, not through inputOfLetter's pointer: with UBSan's null checks
  // GCC cannot evaluate a member read through a pointer at compile time.
  for (const auto& [letter, option] : kUsed) {
    bool matches = false;
    // The last catalogue entry with the letter decides. A letter missing from the catalogue leaves
    // matches false and fails the check.
    for (size_t i = 0; i < core::kInputCount; ++i)
      if (core::kInputKinds[i].letter == letter) matches = core::kInputKinds[i].option == option;
    if (!matches) return false;
  }
  return true;
}
// The check runs at compile time, so a changed catalogue is caught when building rather than by
// sidecars going into the wrong inputs.
static_assert(lettersOfTheCatalogue(), "a scheme letter here is not its input's in core/input_catalogue.h");

// Sidecar names are relative to the folder. Only the paths are gated by what the job takes;
// languages and titles are set for all four streams, from the sidecar or the slot's preset.
core::CommandInputs inputsFor(const Job& job, const Episode& e, const std::string& dir, const OutputPlace& place) {
  // An empty name stays empty, so a missing sidecar gives an empty path rather than the folder
  // itself.
  auto path = [&](const std::string& name) { return name.empty() ? name : dir + platform::kPathSeparator + name; };
  core::CommandInputs in;
  in.video = path(e.video);
  // The video's folder keeps its trailing separator.
  in.videoDirectory = dir + platform::kPathSeparator;
  if (takes(job, 'B')) in.cover = path(e.cover);
  // The default Sidecar has no name or language, so a slot without a file gets an empty path and
  // its preset's language and title.
  const Sidecar none;
  const Sidecar& a1 = e.audios.size() > 0 ? e.audios[0] : none;
  const Sidecar& a2 = e.audios.size() > 1 ? e.audios[1] : none;
  // The subtitles are copies because withTextLanguage returns a new Sidecar; each file is read for
  // its language even when the job takes no subtitle in that slot.
  const Sidecar s1 = e.subtitles.size() > 0 ? withTextLanguage(e.subtitles[0], path(e.subtitles[0].name)) : none;
  const Sidecar s2 = e.subtitles.size() > 1 ? withTextLanguage(e.subtitles[1], path(e.subtitles[1].name)) : none;
  using namespace core;
  if (takes(job, 'C')) in.audio1 = path(a1.name);
  if (takes(job, 'D')) in.audio2 = path(a2.name);
  if (takes(job, 'E')) in.subtitle1 = path(s1.name);
  if (takes(job, 'F')) in.subtitle2 = path(s2.name);
  // The last two presets act as the English and Chinese references: audio 1 and audio 2 for audio,
  // subtitle 1 and subtitle 2 for subtitles. The slot's own preset is the fallback.
  setStream(a1, in.audio1Language, in.audio1Title, kAudio1Preset, kAudio1Preset, kAudio2Preset);
  setStream(a2, in.audio2Language, in.audio2Title, kAudio2Preset, kAudio1Preset, kAudio2Preset);
  setStream(s1, in.subtitle1Language, in.subtitle1Title, kSubtitle1Preset, kSubtitle1Preset, kSubtitle2Preset);
  setStream(s2, in.subtitle2Language, in.subtitle2Title, kSubtitle2Preset, kSubtitle1Preset, kSubtitle2Preset);
  // The default output path that core::outputPath derives from these inputs is rewritten only when
  // --output-dir or --format was given.
  if (!place.folder.empty() || !place.format.empty())
    in.output = placedOutput(core::outputPath(in), place.folder, place.format);
  return in;
}

// How many files of a kind the job takes: subtitles (E, F), audio (C, D).
int slots(const Job& job, char first, char second) { return (takes(job, first) ? 1 : 0) + (takes(job, second) ? 1 : 0); }

// What --dry-run prints for one video: the files paired to each input, the
// output, and the files found beside the video that the job leaves out,
// with why.
std::string pairingText(const Job& job, const Episode& e, const core::CommandInputs& in) {
  // Names are held in GBK throughout and converted to UTF-8 only for printing.
  auto u = [](const std::string& gbk) { return platform::gbkToUtf8(gbk); };
  std::string text = u(e.video) + "\n    output:     " + u(core::outputPath(in)) + "\n";
  auto stream = [&](const char* label, const std::string& path, const std::string& language, const std::string& title,
                    char letter) {
    // A stream the job does not take prints nothing; one it takes but has no file for prints "none
    // found".
    if (!takes(job, letter)) return;
    if (path.empty()) {
      text += std::string("    ") + label + "none found\n";
      return;
    }
    // Only the file name is shown, taken after the last separator; a path without a separator is
    // printed whole.
    const size_t cut = path.find_last_of(platform::kPathSeparator);
    text += std::string("    ") + label + u(path.substr(cut == std::string::npos ? 0 : cut + 1)) + " (" + u(language) +
            ", \"" + u(title) + "\")\n";
  };
  stream("audio 1:    ", in.audio1, in.audio1Language, in.audio1Title, 'C');
  stream("audio 2:    ", in.audio2, in.audio2Language, in.audio2Title, 'D');
  stream("subtitle 1: ", in.subtitle1, in.subtitle1Language, in.subtitle1Title, 'E');
  stream("subtitle 2: ", in.subtitle2, in.subtitle2Language, in.subtitle2Title, 'F');
  // The cover line appears only when the job takes a cover, whether or not one was found.
  if (takes(job, 'B')) {
    const size_t cut = in.cover.find_last_of(platform::kPathSeparator);
    text += "    cover:      " +
            (in.cover.empty() ? std::string("none found") : u(in.cover.substr(cut == std::string::npos ? 0 : cut + 1))) +
            "\n";
  }
  // Files beyond the slots the job takes are reported. For example, with three subtitles and a job
  // taking only subtitle 1, the second and third are listed as "takes 1 subtitle"; with no slots,
  // "takes no subtitle".
  auto leftOut = [&](const std::vector<Sidecar>& files, int taken, const char* kind) {
    for (size_t i = static_cast<size_t>(taken); i < files.size(); ++i)
      text += "    left out:   " + u(files[i].name) + ": job " + std::to_string(job.number) + " takes " +
              (taken == 0 ? std::string("no ") + kind : std::to_string(taken) + " " + kind + (taken > 1 ? "s" : "")) +
              "\n";
  };
  leftOut(e.audios, slots(job, 'C', 'D'), "audio file");
  leftOut(e.subtitles, slots(job, 'E', 'F'), "subtitle");
  // Files the pairing set aside carry their own reason.
  for (const Sidecar& s : e.ignored) text += "    left out:   " + u(s.name) + ": " + s.reason + "\n";
  // A cover that was found but that the job has no input for is reported too.
  if (!e.cover.empty() && !takes(job, 'B'))
    text += "    left out:   " + u(e.cover) + ": job " + std::to_string(job.number) + " takes no cover\n";
  // runBatch picks the "left out" lines out of this text by their exact 16-character prefix, so
  // that prefix must not change.
  return text;
}

// An item stays pending when no worker took it before a stop.
enum class Result { pending, done, skipped, conflict, checkFailed, ffmpegFailed, differs, interrupted };

const char* resultText(Result r) {
  switch (r) {
    case Result::pending:
      return "not started";
    case Result::done:
      return "done";
    case Result::skipped:
      return "skipped";
    case Result::conflict:
      return "conflict";
    case Result::checkFailed:
      return "check failed";
    case Result::ffmpegFailed:
      return "ffmpeg failed";
    case Result::differs:
      return "output differs";
    case Result::interrupted:
      return "interrupted";
  }
  // This is reached only for a value outside the enumeration.
  return "";
}

struct Item {
  JobCommand command;
  Result result = Result::pending;
  std::string note;  // UTF-8
  // The share of the video done, set by the progress callback under the lock and counted only
  // while the item is pending.
  double fraction = 0;
  std::string cures;  // with --fix: the cures applied, a line each
};

// Leading line breaks are skipped and the text up to the next CR or LF is returned; when no break
// follows, substr takes the rest. For example, "\nerror x\nmore" gives "error x", and text of only
// line breaks gives "".
std::string firstLine(const std::string& text) {
  const size_t start = text.find_first_not_of("\r\n");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// An output that exists is kept unless `overwrite`: skipped when this job
// made it with this command, a conflict otherwise. True when it exists so.
bool keptExisting(Item& item, const std::string& output, bool overwrite) {
  // False tells the caller to go on and make the output.
  if (overwrite || !platform::pathExists(output)) return false;
  // The record beside the output must name this job's label and exactly this command for the
  // output to count as this job's.
  if (madeBy(output, jobLabel(item.command.job), item.command.command) == MadeBy::thisJob) {
    item.result = Result::skipped;
    item.note = "made by this job before (--overwrite makes it anew)";
  } else {
    item.result = Result::conflict;
    item.note = "the output exists and was not made by this job (--overwrite replaces it)";
  }
  return true;
}

// Checks, runs and verifies one video; `progress` gets its share done. With
// `fix` its command is cured first; an existing output is then judged by the
// cured command, which is the one its record names.
void process(Item& item, bool force, bool overwrite, std::optional<media::CureLevel> fix,
             const std::function<void(double)>& progress) {
  // Without --fix the output is judged now by the command as composed. With --fix the judgement
  // waits until the cured command, whose output path and arguments may differ, is known.
  if (!fix && keptExisting(item, core::outputPath(item.command.inputs), overwrite)) return;
  Preflight p = preflight(item.command, overwrite || fix);
  // A stop during the check cut its probes short: not a finding.
  if (interruptFlag()) {
    item.result = Result::interrupted;
    item.note = "stopped while it was checked";
    return;
  }
  if (fix) {
    // The cured command is parsed from p.argv without its first element, the program. An empty
    // argv skips the check for an existing output here.
    item.cures = cureCommand(item.command, p, *fix, true);
    const auto cured = p.argv.empty() ? std::nullopt : media::readFfmpegArgs({p.argv.begin() + 1, p.argv.end()});
    if (cured && keptExisting(item, cured->output, overwrite)) return;
  }
  // The first error finding ends the item unless --force is given; findings that are not errors
  // never stop it.
  for (const media::Finding& f : p.found)
    if (media::isError(f) && !force) {
      item.result = Result::checkFailed;
      item.note = media::describe(f, media::Language::english);
      return;
    }
  // The program name is dropped when argv has one; an empty argv gives empty arguments, which fail
  // to parse below.
  const std::vector<std::string> args(p.argv.begin() + (p.argv.empty() ? 0 : 1), p.argv.end());
  const auto parsed = media::readFfmpegArgs(args);
  if (!parsed) {
    item.result = Result::checkFailed;
    item.note = "the command names no input or no output";
    return;
  }
  // The interrupt flag is passed so that makeOutput can stop ffmpeg when a stop comes.
  const MakeResult made = makeOutput(item.command, p, *parsed, overwrite, progress, &interruptFlag());
  switch (made.made) {
    case Made::done:
      item.result = Result::done;
      return;
    // The output was absent when keptExisting looked and present when makeOutput was about to
    // place it.
    case Made::exists:
      item.result = Result::conflict;
      item.note = "the output appeared while the video was checked";
      return;
    case Made::notStarted:
      item.result = Result::ffmpegFailed;
      item.note = "ffmpeg cannot be run";
      return;
    case Made::stopped:
      item.result = Result::interrupted;
      item.note = "ffmpeg stopped, its partial file removed";
      return;
    case Made::ffmpegFailed:
      item.result = Result::ffmpegFailed;
      // Only the first non-empty line of ffmpeg's output is kept, so the table stays one line per
      // video.
      item.note = firstLine(made.detail) + " (partial output removed)";
      return;
    case Made::unreadable:
    // An output that cannot be read back or cannot take its name counts as differing, with
    // makeOutput's detail as the note.
    case Made::notPlaced:
      item.result = Result::differs;
      item.note = made.detail;
      return;
    case Made::differs:
      item.result = Result::differs;
      // Only the first stream that does not match is named, by its row index.
      for (size_t i = 0; i < made.rows.size(); ++i)
        if (!made.rows[i].matches) {
          item.note = "stream " + std::to_string(i) + ": intended " + made.rows[i].intended + ", got " +
                      made.rows[i].actual + " (not kept)";
          break;
        }
      return;
  }
}

}  // namespace

// The order of steps is: parse the arguments, find the job, resolve the folders, list and pair the
// files, print a dry run or remove leftovers, compose one item per video, run the workers, then
// print the table.
int runBatch(const std::vector<std::string>& args) {
  std::string error;
  const Option options[] = {{"jobs", 'j', true},    {"force", '\0', false}, {"overwrite", '\0', false},
                            {"dry-run", '\0', false}, kOutputDirOption,       kFormatOption,
                            kFixOption};
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("batch", error);
  if (parsed->operands.size() != 2) return usageError("batch", "needs a job and a folder");
  // hardware_concurrency may return 0; the max keeps at least one worker.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  long long workers = cores;
  if (auto n = parsed->value("jobs")) {
    // --jobs accepts only 1 to 64; anything else is a usage error, not a clamp.
    auto v = parseNumber(*n, 1, 64);
    if (!v) return usageError("batch", "--jobs takes a number from 1 to 64");
    workers = *v;
  }
  const auto jobs = readJobs(error);
  if (!jobs) return failure("batch", error);
  auto job = findJob(*jobs, parsed->operands[0]);
  if (!job) return usageError("batch", "no job '" + parsed->operands[0] + "' (see 'muxbrisk-cli jobs')");
  const bool force = parsed->has("force"), overwrite = parsed->has("overwrite");
  std::optional<media::CureLevel> fix;
  if (!readFixLevel(*parsed, fix, error)) return usageError("batch", error);
  OutputPlace place;
  if (!readOutputPlace(*parsed, place.folder, place.format, error)) return usageError("batch", error);
  // The folders by their real paths, however they were typed ("DIR",
  // "DIR/", ".", through a link): the commands, and so the records that let
  // a rerun skip what was made, are the same at every rerun.
  auto realPath = [](const std::string& gbk) {
    std::error_code error;
    const fs::path real = fs::canonical(platform::fsPath(gbk), error);
    // When the folder cannot be resolved, the path is kept as typed.
    return error ? gbk : platform::gbkPath(real);
  };
  // The operand arrives in UTF-8 and is converted to GBK, the form every path takes here.
  const std::string dir = realPath(platform::utf8ToGbk(parsed->operands[1]));
  if (!place.folder.empty()) {
    // The output folder must already exist; it is never created.
    if (!platform::directoryExists(place.folder))
      return usageError("batch", "the output folder '" + platform::gbkToUtf8(place.folder) + "' does not exist");
    place.folder = realPath(place.folder);
  }
  std::vector<std::string> names;
  std::error_code listError;
  // With error_code overloads a listing error ends the loop instead of throwing; it is reported
  // after the loop.
  for (fs::directory_iterator it(platform::fsPath(dir), listError), end; !listError && it != end;
       it.increment(listError)) {
    std::error_code typeError;
    // An entry whose type cannot be read is skipped without a message.
    if (!it->is_regular_file(typeError)) continue;
    const fs::path name = it->path().filename();
    // A name that the system's encoding cannot hold is reported and left out rather than mangled
    // into a path that would not open.
    if (!platform::isTextPath(name)) {
      err("muxbrisk-cli batch: left out '" + platform::gbkToUtf8(platform::gbkPath(name)) +
          "': its name is not text of this system's encoding\n");
      continue;
    }
    names.push_back(platform::gbkPath(name));
  }
  if (listError) return usageError("batch", "cannot read the folder '" + parsed->operands[1] + "'");

  const std::vector<Episode> episodes = pairEpisodes(names);
  // A folder with no video is a success, not a failure.
  if (episodes.empty()) {
    out("no video in '" + parsed->operands[1] + "'\n");
    return kSuccess;
  }
  // The dry run returns before leftovers are removed and before the stop handler is set up, so it
  // changes nothing on disk.
  if (parsed->has("dry-run")) {
    std::string text;
    for (const Episode& e : episodes) text += pairingText(*job, e, inputsFor(*job, e, dir, place));
    out(text);
    return kSuccess;
  }

  // Leftovers are cleared from the source folder and from the output folder; the empty folder of
  // an unset --output-dir is skipped.
  for (const std::string& folder : {dir, place.folder}) {
    if (folder.empty()) continue;
    for (const std::string& name : removeLeftovers(folder))
      err("muxbrisk-cli batch: removed '" + platform::gbkToUtf8(name) + "', left behind by a run that was killed\n");
  }

  std::vector<Item> items;
  for (const Episode& e : episodes) {
    // Only the command is given; result, note, fraction and cures start at their defaults.
    items.push_back({composeFor(*job, inputsFor(*job, e, dir, place))});
    // The forced subtitles the job takes: subtitle 1 and 2 are the first two.
    const core::CommandInputs& in = items.back().command.inputs;
    // Only the first two subtitles fill slots, so only their forced flag is carried, mapped to the
    // subtitle 1 or subtitle 2 path.
    for (size_t i = 0; i < e.subtitles.size() && i < 2; ++i)
      if (e.subtitles[i].forced) items.back().command.forced.push_back(i == 0 ? in.subtitle1 : in.subtitle2);
    // Every file found beside the video and left out, with why.
    std::string left = pairingText(*job, e, in);
    // The dry-run text is reused: 14 characters identify a "left out" line, and the text after the
    // full 16-character prefix becomes the message.
    for (size_t at = 0, nl; (nl = left.find('\n', at)) != std::string::npos; at = nl + 1)
      if (left.compare(at, 14, "    left out: ") == 0)
        err("muxbrisk-cli batch: " + platform::gbkToUtf8(e.video) + ": " + left.substr(at + 16, nl - at - 16) + "\n");
  }

  // Stop handling begins only here, just before any ffmpeg can start.
  stopOnInterrupt();
  std::mutex lock;
  const bool terminal = platform::isTerminal(platform::Stream::err);
  int finished = 0, failed = 0;
  // Pending items count by their fraction, interrupted ones as nothing, and all others as whole.
  // For example, four items with one done and one pending at half give 1.5 / 4.
  auto showProgress = [&] {  // under lock
    if (!terminal) return;
    // A video stopped by Ctrl+C lost its partial output: it counts as not done.
    double sum = 0;
    for (const Item& i : items)
      sum += i.result == Result::pending ? i.fraction : i.result == Result::interrupted ? 0.0 : 1.0;
    err("\r" + batchProgressLine(sum / items.size(), finished, failed, static_cast<int>(items.size()), interruptFlag(),
                                 platform::terminalColumns(platform::Stream::err)));
  };
  // Each worker claims the next index atomically, so every item is processed by exactly one
  // thread.
  std::atomic<size_t> next{0};
  auto worker = [&] {
    // After Ctrl+C no new video starts; those running are stopped.
    for (size_t i; !interruptFlag() && (i = next++) < items.size();) {
      Item& item = items[i];
      try {
        // The callback takes the lock itself because showProgress must run under it.
        process(item, force, overwrite, fix, [&](double fraction) {
          std::lock_guard<std::mutex> hold(lock);
          item.fraction = fraction;
          showProgress();
        });
      } catch (const std::exception& e) {
        item.result = Result::ffmpegFailed;
        item.note = std::string("unexpected error: ") + e.what();
      }
      std::lock_guard<std::mutex> hold(lock);
      // Interrupted items count neither as finished nor as failed; conflicts and every failing
      // result count as failed.
      if (item.result != Result::interrupted) ++finished;
      if (item.result != Result::done && item.result != Result::skipped && item.result != Result::interrupted) ++failed;
      showProgress();
    }
  };
  {
    std::vector<std::thread> threads;
    // No more threads are started than there are videos; there is at least one here.
    for (long long t = 0; t < std::min<long long>(workers, static_cast<long long>(items.size())); ++t)
      threads.emplace_back(worker);
    // All threads are joined before the items are read for the table.
    for (auto& t : threads) t.join();
  }
  if (terminal) err("\n");

  size_t w = 5;
  // The video path was built as the folder, a separator and the name, so cutting dir.size() + 1
  // characters leaves the name. The column is at least as wide as "video".
  for (const Item& i : items) w = std::max(w, platform::gbkToUtf8(i.command.inputs.video.substr(dir.size() + 1)).size());
  std::string table = "video" + std::string(w - 5, ' ') + "  result          note\n";
  size_t done = 0, stopped = 0, waiting = 0;
  std::string cures;
  for (const Item& i : items) {
    const std::string name = platform::gbkToUtf8(i.command.inputs.video.substr(dir.size() + 1));
    std::string result = resultText(i.result);
    // Results are padded to 14 characters so that the notes line up under the "note" heading.
    result.resize(std::max<size_t>(result.size(), 14), ' ');
    table += name + std::string(w > name.size() ? w - name.size() : 0, ' ') + "  " + result + "  " + i.note + "\n";
    if (i.result == Result::done || i.result == Result::skipped) ++done;
    if (i.result == Result::interrupted) ++stopped;
    if (i.result == Result::pending) ++waiting;
    // Each cure line that ends in a newline is copied below the table, prefixed with its video's
    // name.
    for (size_t at = 0, nl; (nl = i.cures.find('\n', at)) != std::string::npos; at = nl + 1)
      cures += name + ": " + i.cures.substr(at, nl + 1 - at);
  }
  table += cures + std::to_string(items.size()) + " videos: " + std::to_string(done) + " done or skipped, " +
           std::to_string(failed) + " failed";
  // The counts of interrupted and unstarted videos are added only after a stop.
  if (interruptFlag())
    table += ", " + std::to_string(stopped) + " interrupted, " + std::to_string(waiting) + " not started";
  out(table + "\n");
  if (interruptFlag()) {
    err("muxbrisk-cli batch: interrupted: " + std::to_string(stopped) +
        " running ffmpeg stopped and their partial files removed; " + std::to_string(waiting) + " videos not started\n");
    // After a stop, the exit status is the signal's status from stopStatus, whatever the other
    // results were.
    return stopStatus();
  }
  // The count of failures decides the status: any conflict or failing result gives kFailure.
  return failed ? kFailure : kSuccess;
}

}  // namespace cli
