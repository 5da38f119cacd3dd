// muxbrisk-cli batch: one job over every video of a folder, each paired with
// its sidecar files by name.
#include <atomic>
#include <mutex>
#include <thread>

#include "core/presets.h"
#include "cli/ffmpeg_run.h"
#include "cli/job_inputs.h"
#include "cli/preflight.h"
#include "cli/sidecars.h"
#include "cli/subcommands.h"
#include "cli/verify.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/path.h"

namespace cli {

const std::string_view kBatchUsage =
    "Usage: muxbrisk-cli batch JOB DIR [--jobs N] [--force]\n"
    "\n"
    "Runs the job for every video in DIR (.mkv .mp4 .ts .m4v .mov .avi; not the\n"
    "NAME_out outputs), with the files beside it that share its name: subtitles\n"
    "(NAME.srt, NAME.eng.srt, NAME.chi.forced.srt, NAME.ass) in name order for\n"
    "subtitle 1 and 2, audio (NAME.ac3, .dts, .flac, ...) for audio 1 and 2, a\n"
    "picture NAME.jpg or a lone cover.jpg as the cover. A three-letter code in the\n"
    "name (eng, chi) is the stream's language, with the window's title for it.\n"
    "Each video is checked first and runs only when the check finds no error; a video\n"
    "whose output exists is skipped unless --force, which overwrites it. At most N\n"
    "ffmpeg processes run at once (default: the number of cores). Every output is\n"
    "verified with ffprobe. Ends with a table of the results.\n"
    "Exit status: 0 when every video was done or skipped, 1 when any failed.\n";

namespace {

namespace fs = std::filesystem;

// The language and title of a stream from its file's name; without a code
// in the name the window's preset for that stream.
void setStream(const Sidecar& s, std::string& language, std::string& title, const core::StreamPreset& preset,
               const core::StreamPreset& english, const core::StreamPreset& chinese) {
  if (s.language.empty()) {
    language = preset.language;
    title = preset.title;
  } else {
    language = s.language;
    title = s.language == english.language   ? std::string(english.title)
            : s.language == chinese.language ? std::string(chinese.title)
                                             : s.language;
  }
}

core::CommandInputs inputsFor(const Job& job, const Episode& e, const std::string& dir) {
  auto path = [&](const std::string& name) { return name.empty() ? name : dir + platform::kPathSeparator + name; };
  core::CommandInputs in;
  in.video = path(e.video);
  in.videoDirectory = dir + platform::kPathSeparator;
  if (takes(job, 'B')) in.cover = path(e.cover);
  const Sidecar none;
  const Sidecar& a1 = e.audios.size() > 0 ? e.audios[0] : none;
  const Sidecar& a2 = e.audios.size() > 1 ? e.audios[1] : none;
  const Sidecar& s1 = e.subtitles.size() > 0 ? e.subtitles[0] : none;
  const Sidecar& s2 = e.subtitles.size() > 1 ? e.subtitles[1] : none;
  using namespace core;
  if (takes(job, 'C')) in.audio1 = path(a1.name);
  if (takes(job, 'D')) in.audio2 = path(a2.name);
  if (takes(job, 'E')) in.subtitle1 = path(s1.name);
  if (takes(job, 'F')) in.subtitle2 = path(s2.name);
  setStream(a1, in.audio1Language, in.audio1Title, kAudio1Preset, kAudio1Preset, kAudio2Preset);
  setStream(a2, in.audio2Language, in.audio2Title, kAudio2Preset, kAudio1Preset, kAudio2Preset);
  setStream(s1, in.subtitle1Language, in.subtitle1Title, kSubtitle1Preset, kSubtitle1Preset, kSubtitle2Preset);
  setStream(s2, in.subtitle2Language, in.subtitle2Title, kSubtitle2Preset, kSubtitle1Preset, kSubtitle2Preset);
  return in;
}

enum class Result { pending, done, skipped, checkFailed, ffmpegFailed, differs };

const char* resultText(Result r) {
  switch (r) {
    case Result::done:
      return "done";
    case Result::skipped:
      return "skipped";
    case Result::checkFailed:
      return "check failed";
    case Result::ffmpegFailed:
      return "ffmpeg failed";
    case Result::differs:
      return "output differs";
    default:
      return "";
  }
}

struct Item {
  JobCommand command;
  Result result = Result::pending;
  std::string note;  // UTF-8
  double fraction = 0;
};

std::string firstLine(const std::string& text) {
  const size_t start = text.find_first_not_of("\r\n");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// Checks, runs and verifies one video; `progress` gets its share done.
void process(Item& item, bool force, const std::function<void(double)>& progress) {
  const Preflight p = preflight(item.command);
  for (const Finding& f : p.found)
    if (f.error) {
      item.result = Result::checkFailed;
      item.note = f.text;
      return;
    }
  const std::vector<std::string> args(p.argv.begin() + 1, p.argv.end());
  const auto parsed = readFfmpegArgs(args);
  if (!parsed) {
    item.result = Result::checkFailed;
    return;
  }
  std::vector<std::string> argv = p.argv;
  if (force) argv.insert(argv.begin() + 1, "-y");
  double total = 0;
  if (!p.probes.empty() && p.probes[0].format.count("duration"))
    total = std::atof(p.probes[0].format.at("duration").c_str());
  const RunOutcome run = runFfmpeg(argv, parsed->output, [&](double seconds) {
    if (total > 0) progress(std::min(seconds / total, 1.0));
  });
  if (!run.succeeded) {
    item.result = Result::ffmpegFailed;
    item.note = run.started ? firstLine(run.errors) : "ffmpeg cannot be run";
    if (run.removedBroken) item.note += " (broken output removed)";
    return;
  }
  const Probe result = probeFile(parsed->output);
  const auto rows = verifyOutput(planOutput(*parsed, p.probes), result, containerOf(parsed->output));
  if (!result.readable || !allMatch(rows)) {
    item.result = Result::differs;
    for (size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].matches) {
        item.note = "stream " + std::to_string(i) + ": intended " + rows[i].intended + ", got " + rows[i].actual;
        break;
      }
    return;
  }
  item.result = Result::done;
}

}  // namespace

int runBatch(const std::vector<std::string>& args) {
  std::string error;
  const Option options[] = {{"jobs", 'j', true}, {"force", '\0', false}};
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("batch", error);
  if (parsed->operands.size() != 2) return usageError("batch", "needs a job and a folder");
  auto job = findJob(parsed->operands[0]);
  if (!job) return usageError("batch", "no job '" + parsed->operands[0] + "' (see 'muxbrisk-cli jobs')");
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  long long workers = cores;
  if (auto n = parsed->value("jobs")) {
    auto v = parseNumber(*n, 1, 64);
    if (!v) return usageError("batch", "--jobs takes a number from 1 to 64");
    workers = *v;
  }
  const bool force = parsed->has("force");
  const std::string dir = platform::utf8ToGbk(parsed->operands[1]);
  std::vector<std::string> names;
  std::error_code listError;
  for (fs::directory_iterator it(nativePath(dir), listError), end; !listError && it != end; it.increment(listError))
    if (it->is_regular_file()) names.push_back(platform::wideToGbk(it->path().filename().wstring()));
  if (listError) return usageError("batch", "cannot read the folder '" + parsed->operands[1] + "'");

  std::vector<Item> items;
  for (const Episode& e : pairEpisodes(names)) items.push_back({composeFor(*job, inputsFor(*job, e, dir))});
  if (items.empty()) {
    out("no video in '" + parsed->operands[1] + "'\n");
    return kSuccess;
  }

  std::mutex lock;
  const bool terminal = platform::isTerminal(platform::Stream::err);
  int finished = 0, failed = 0;
  auto showProgress = [&] {  // under lock
    if (!terminal) return;
    double sum = 0;
    for (const Item& i : items) sum += i.result == Result::pending ? i.fraction : 1.0;
    err("\r" + progressBar(sum / items.size()) + "  " + std::to_string(finished) + "/" + std::to_string(items.size()) +
        " finished, " + std::to_string(failed) + " failed   ");
  };
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < items.size();) {
      Item& item = items[i];
      const auto output = core::outputPath(item.command.inputs);
      std::error_code ignored;
      if (!force && fs::exists(nativePath(output), ignored)) {
        item.result = Result::skipped;
        item.note = "the output exists (--force overwrites it)";
      } else {
        process(item, force, [&](double fraction) {
          std::lock_guard<std::mutex> hold(lock);
          item.fraction = fraction;
          showProgress();
        });
      }
      std::lock_guard<std::mutex> hold(lock);
      ++finished;
      if (item.result != Result::done && item.result != Result::skipped) ++failed;
      showProgress();
    }
  };
  {
    std::vector<std::thread> threads;
    for (long long t = 0; t < std::min<long long>(workers, static_cast<long long>(items.size())); ++t)
      threads.emplace_back(worker);
    for (auto& t : threads) t.join();
  }
  if (terminal) err("\n");

  size_t w = 5;
  for (const Item& i : items) w = std::max(w, platform::gbkToUtf8(i.command.inputs.video.substr(dir.size() + 1)).size());
  std::string table = "video" + std::string(w - 5, ' ') + "  result          note\n";
  for (const Item& i : items) {
    const std::string name = platform::gbkToUtf8(i.command.inputs.video.substr(dir.size() + 1));
    std::string result = resultText(i.result);
    result.resize(std::max<size_t>(result.size(), 14), ' ');
    table += name + std::string(w > name.size() ? w - name.size() : 0, ' ') + "  " + result + "  " + i.note + "\n";
  }
  table += std::to_string(items.size()) + " videos: " + std::to_string(items.size() - failed) + " done or skipped, " +
           std::to_string(failed) + " failed\n";
  out(table);
  return failed ? kFailure : kSuccess;
}

}  // namespace cli
