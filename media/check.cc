/*
 * Checks a composed command before it runs. check splits the command as the native shell would.
 * When the arguments parse as an ffmpeg call, it looks at each input, probes it and detects any
 * text subtitle's encoding, then notes the output and its folder. All of these go into CheckFacts,
 * and findings turns them into the result. FfprobeProber runs ffprobe and ffmpeg as child
 * processes, and each run can be ended through the shared stop flag.
 */
#include "media/check.h"

#include "core/shell_syntax.h"
#include "media/ffmpeg_plan.h"
#include "platform/directories.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/path.h"

namespace media {

// Once found, ffprobe stays at hand for the program's run; one not found is
// looked for again at the next check, as the user may install it meanwhile.
bool FfprobeProber::available() {
  // found_ only ever goes from false to true, so the search runs again on each call until it
  // succeeds.
  if (!found_) found_ = ffprobeAtHand();
  return found_;
}

Probe FfprobeProber::probe(const std::string& path) { return probeFile(path, stop_); }

FfmpegVersion FfprobeProber::ffmpeg() { return ffmpegOnHand(); }

FolderProblem folderProblem(const std::string& output) {
  const size_t cut = output.find_last_of(platform::kPathSeparator);
  std::string folder = cut == std::string::npos ? "." : output.substr(0, cut);
  // "out.mp4" gives "."; "/x" cuts to "" and becomes "/"; "C:\\x" cuts to "C:" and becomes "C:\\",
  // so the root itself is queried.
  if (folder.empty() || folder.back() == ':') folder += platform::kPathSeparator;  // "/x", "C:\\x"
  // The platform's own queries: the standard library's file system support
  // would bring its streams and locales into the window program.
  if (!platform::directoryExists(folder))
    return platform::pathExists(folder) ? FolderProblem::isFile : FolderProblem::missing;
  if (!platform::directoryIsWritable(folder)) return FolderProblem::notWritable;
  return FolderProblem::none;
}

// The base prober reads nothing, so subtitleEncoding never marks a UTF-16 file as read by ffmpeg.
std::optional<std::string> Prober::subtitleText(const std::string&, const std::string&) { return std::nullopt; }

std::optional<std::string> FfprobeProber::subtitleText(const std::string& path, const std::string& format) {
  std::string text;
  // Only the first subtitle stream is written, in the same format, to standard output, and it is
  // gathered piece by piece into text.
  const auto run = platform::runChild(
      {"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:s:0", "-f", format, "-"},
      [&](std::string_view piece) { text += piece; }, stop_);
  // A run that did not start, or that ended with a nonzero code (as when it was stopped), counts
  // as no text, even if some output arrived.
  if (!run.started || run.exitCode != 0) return std::nullopt;
  return text;
}

namespace {

// The characters outside ASCII of a UTF-8 text, in order.
std::string beyondAscii(std::string_view utf8) {
  std::string out;
  // Only the bytes at or above 0x80 are kept, so line endings and other ASCII changes from
  // ffmpeg's rewrite do not affect the comparison.
  for (const char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x80) out += c;
  return out;
}

}  // namespace

TextDetection subtitleEncoding(const std::string& path, const Probe& probe, Prober& prober) {
  if (!probe.readable) return {};
  const auto format = probe.format.find("format_name");
  if (format == probe.format.end() || (format->second != "srt" && format->second != "ass")) return {};
  const auto bytes = platform::readFile(path);
  if (!bytes) return {};
  TextDetection d = detectText(*bytes);
  // Only UTF-16 starts a child ffmpeg; for any other encoding ffmpegReadsIt stays at its default.
  if (d.encoding == TextEncoding::utf16le || d.encoding == TextEncoding::utf16be) {
    bool ok = false;
    const std::string own = toUtf8(*bytes, d.encoding, ok);
    const auto read = prober.subtitleText(path, format->second);
    d.ffmpegReadsIt = read && ok && beyondAscii(*read) == beyondAscii(own);
  }
  return d;
}

Checked check(const Subject& subject, Prober& prober) {
  Checked c;
  std::string error;
  auto argv = core::splitCommand(subject.command, core::nativeShell(), error);
  // A line that cannot be split, or that splits into nothing, yields one needsShell finding and an
  // empty argv, and nothing is probed.
  if (!argv || argv->empty()) {
    c.found.push_back(Finding{.kind = Kind::needsShell, .detail = argv ? "it is empty" : error});
    return c;
  }
  c.argv = *argv;
  CheckFacts facts;
  facts.job = subject.job;
  facts.boxes = subject.boxes;
  facts.args.assign(argv->begin() + 1, argv->end());
  facts.windows = core::nativeShell() == core::Shell::cmd;
  facts.cmdLength = subject.cmdLength;
  // When the arguments do not parse as ffmpeg's, findings still runs, with empty per-input lists.
  if (auto parsed = readFfmpegArgs(facts.args)) {
    for (const std::string& input : parsed->inputs) {
      const bool exists = platform::pathExists(input);
      facts.inputIsOutput.push_back(exists && platform::sameFile(input, parsed->output));
      facts.inputExists.push_back(exists);
      // A missing input still gets an empty Probe and TextDetection, so every per-input list keeps
      // one entry for each -i, in order.
      facts.probes.push_back(exists ? prober.probe(input) : Probe{});
      // Needs the probe pushed just before it; swapping these two lines would pair each input with
      // the previous input's probe.
      facts.encodings.push_back(exists ? subtitleEncoding(input, facts.probes.back(), prober) : TextDetection{});
    }
    facts.convertsEncodings = subject.convertsEncodings;
    facts.verifiesOutput = subject.verifiesOutput;
    facts.outputExists = platform::pathExists(parsed->output);
    facts.overwrite = subject.overwrite;
    facts.outputFolder = folderProblem(parsed->output);
    facts.ffmpeg = prober.ffmpeg();
  }
  c.probes = facts.probes;
  c.encodings = facts.encodings;
  c.found = findings(facts);
  return c;
}

}  // namespace media
