#include "app/run_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/command_text.h"
#include "media/ffmpeg_plan.h"
#include "text/ascii.h"
#include "text/gbk_text.h"

namespace app {

namespace {

// Whether a program, as the shell hands it over, names ffmpeg: its file
// name is "ffmpeg" or "ffmpeg.exe" in any case.
bool namesFfmpeg(std::string_view program) {
  const size_t slash = program.find_last_of("/\\");
  if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
  const std::string name = text::lowerAscii(program);
  return name == "ffmpeg" || name == "ffmpeg.exe";
}

// A line of a batch file read into the program's arguments: what stands
// before the program (blanks, and cmd's "@" that keeps the line from being
// shown), the arguments as the shell hands them over, and the line's closing
// carriage return. nullopt for a line that needs the shell itself (more than
// one program, a substitution, a quote left open).
struct ReadLine {
  std::string lead;
  std::vector<std::string> argv;
  bool carriageReturn = false;
};

std::optional<ReadLine> readLine(std::string_view line, core::Shell shell) {
  ReadLine read;
  if (line.ends_with('\r')) {
    line.remove_suffix(1);
    read.carriageReturn = true;
  }
  const size_t start = std::min(line.find_first_not_of(" \t@"), line.size());
  read.lead = std::string(line.substr(0, start));
  std::string error;
  auto argv = core::splitCommand(line.substr(start), shell, error);
  if (!argv) return std::nullopt;
  read.argv = std::move(*argv);
  return read;
}

// The arguments with ffmpeg told to replace its output: each -n (never
// replace) that ffmpeg reads as its option becomes -y, and arguments with
// neither get -y after the program.
void overwriteIn(std::vector<std::string>& argv) {
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  bool overwrites = false;
  if (const auto ffmpeg = media::readFfmpegArgs(args)) {
    for (const size_t at : ffmpeg->keepAt) argv[at + 1] = "-y";
    overwrites = ffmpeg->overwrite || !ffmpeg->keepAt.empty();
  } else {
    // Without an input and an output nothing tells an option's value from
    // a switch: a -y anywhere counts.
    overwrites = std::find(args.begin(), args.end(), "-y") != args.end();
  }
  if (!overwrites) argv.insert(argv.begin() + 1, "-y");
}

}  // namespace

std::string withOverwrite(std::string_view command, core::Shell shell) {
  std::string out;
  while (true) {
    const size_t lineEnd = command.find('\n');
    const std::string_view line = command.substr(0, lineEnd);
    std::optional<ReadLine> read = readLine(line, shell);
    std::optional<std::string> changed;
    if (read && !read->argv.empty() && namesFfmpeg(read->argv[0])) {
      overwriteIn(read->argv);
      if (auto text = core::lineOfArguments(read->argv, shell))
        changed = read->lead + *text + (read->carriageReturn ? "\r" : "");
    }
    out += changed ? *changed : std::string(line);
    if (lineEnd == std::string_view::npos) break;
    out += '\n';
    command.remove_prefix(lineEnd + 1);
  }
  return out;
}

std::optional<RunLine> runLineOf(std::vector<std::string> argv) {
  if (argv.empty() || !namesFfmpeg(argv[0])) return std::nullopt;
  const auto ffmpeg = media::readFfmpegArgs({argv.begin() + 1, argv.end()});
  if (!ffmpeg) return std::nullopt;
  return RunLine{std::move(argv), ffmpeg->outputAt + 1};
}

std::optional<RunLine> readRunLine(std::string_view command, core::Shell shell) {
  // sh takes a line break between arguments for a blank: a second line
  // would become arguments of the first.
  if (command.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  std::optional<ReadLine> read = readLine(command, shell);
  if (!read) return std::nullopt;
  return runLineOf(std::move(read->argv));
}

void overwrite(RunLine& line) {
  const size_t before = line.argv.size();
  overwriteIn(line.argv);
  line.outputAt += line.argv.size() - before;
}

void followProgress(RunLine& line, const std::string& file) {
  line.argv.insert(line.argv.begin() + 1, {"-progress", file, "-nostats"});
  line.outputAt += 3;
}

std::optional<std::string> lineText(const RunLine& line, core::Shell shell) {
  return core::lineOfArguments(line.argv, shell);
}

std::optional<double> progressSeconds(std::string_view progress) {
  constexpr std::string_view key = "out_time_us=";
  std::optional<double> last;
  size_t start = 0;
  while (start < progress.size()) {
    size_t end = progress.find('\n', start);
    if (end == std::string_view::npos) end = progress.size();
    const std::string_view line = progress.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(key)) continue;
    // "N/A" before the first frame: an earlier value, if any, holds.
    int64_t us = 0;
    const char* first = line.data() + key.size();
    const auto [stop, error] = std::from_chars(first, line.data() + line.size(), us);
    if (error == std::errc() && stop != first && us >= 0) last = static_cast<double>(us) / 1e6;
  }
  return last;
}

std::string clockText(double seconds) {
  const int64_t s = seconds > 0 ? static_cast<int64_t>(seconds + 0.5) : 0;
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
  return text;
}

std::string numberedOutput(std::string_view output, int n) {
  using text::findTextReverse;
  const std::string text(output);
  const int nameStart = std::max(findTextReverse(text, "\\"), findTextReverse(text, "/"));
  const int dot = findTextReverse(text, ".");
  const std::string number = "(" + std::to_string(n) + ")";
  if (dot <= nameStart) return text + number;
  return text.substr(0, dot - 1) + number + text.substr(dot - 1);
}

}  // namespace app
