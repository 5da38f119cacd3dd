// muxbrisk-cli run: check, run ffmpeg directly with a progress bar, and
// verify the output with ffprobe.
#include <cstdlib>

#include "cli/ffmpeg_run.h"
#include "cli/job_inputs.h"
#include "cli/preflight.h"
#include "cli/subcommands.h"
#include "cli/verify.h"
#include "platform/console.h"
#include "platform/encoding.h"

namespace cli {

const std::string kRunUsage = std::string(
    "Usage: muxbrisk-cli run JOB [INPUTS] [--force]\n"
    "\n"
    "Checks the job's command as 'check' does and refuses on an error unless --force is\n"
    "given; then runs ffmpeg directly (no batch file; the command's words as the shell\n"
    "would split them), with a progress bar on a terminal, and verifies the output with\n"
    "ffprobe: the intended streams, languages, titles, default flags and cover against\n"
    "the actual ones, as a table. An output that a failed ffmpeg left behind is removed.\n"
    "Exit status: 0 when the output is as intended, 1 otherwise.\n"
    "\n") + std::string(kInputOptionsHelp) + "  --force  run even when the check finds an error\n";

namespace {

std::string lastLines(const std::string& text, int count) {
  size_t at = text.size();
  while (at > 0 && (text[at - 1] == '\n' || text[at - 1] == '\r')) --at;
  const size_t end = at;
  for (int n = 0; at > 0; --at)
    if (text[at - 1] == '\n' && ++n == count) break;
  return text.substr(at, end - at) + "\n";
}

}  // namespace

int runCommand(const JobCommand& command, bool force) {
  const Preflight p = preflight(command);
  if (!p.found.empty()) out(report(p.found));
  if (p.argv.empty()) return kFailure;
  if (anyError(p.found) && !force) {
    err("muxbrisk-cli run: not run because the check found an error (--force runs it anyway)\n");
    return kFailure;
  }
  const std::vector<std::string> args(p.argv.begin() + 1, p.argv.end());
  const auto parsed = readFfmpegArgs(args);
  if (!parsed) return kFailure;

  double total = 0;
  if (!p.probes.empty()) total = std::atof(p.probes[0].format.count("duration") ? p.probes[0].format.at("duration").c_str() : "0");
  const bool terminal = platform::isTerminal(platform::Stream::err);
  int shown = -1;
  auto progress = [&](double seconds) {
    if (!terminal || total <= 0) return;
    const int percent = static_cast<int>(seconds / total * 100);
    if (percent == shown) return;
    shown = percent;
    err("\r" + progressBar(seconds / total));
  };
  const RunOutcome run = runFfmpeg(p.argv, parsed->output, progress);
  if (terminal && shown >= 0) err(std::string(run.succeeded ? "\r" + progressBar(1) : "") + "\n");
  const std::string output = platform::gbkToUtf8(parsed->output);
  if (!run.started) {
    err("muxbrisk-cli run: " + platform::gbkToUtf8(p.argv[0]) + " cannot be run (is it installed and on the PATH?)\n");
    return kFailure;
  }
  if (!run.succeeded) {
    err("muxbrisk-cli run: ffmpeg failed:\n" + lastLines(run.errors, 5));
    if (run.removedBroken) err("muxbrisk-cli run: removed the broken output '" + output + "'\n");
    return kFailure;
  }
  const Probe result = probeFile(parsed->output);
  if (!result.readable) {
    err("muxbrisk-cli run: ffprobe cannot read the output '" + output + "': " + result.error + "\n");
    return kFailure;
  }
  const auto rows = verifyOutput(planOutput(*parsed, p.probes), result, containerOf(parsed->output));
  out(output + "\n" + verifyTable(rows));
  return allMatch(rows) ? kSuccess : kFailure;
}

int runRun(const std::vector<std::string>& args) {
  std::string error;
  const auto options = inputOptions({{"force", '\0', false}});
  auto parsed = parseArgs(args, options, error);
  if (!parsed) return usageError("run", error);
  auto command = readJobCommand(*parsed, error);
  if (!command) return usageError("run", error);
  return runCommand(*command, parsed->has("force"));
}

}  // namespace cli
