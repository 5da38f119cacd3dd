#include "app/run_output.h"

#include <charconv>

#include "media/partial_output.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "text/gbk.h"
#include "text/last_lines.h"

namespace app {

namespace {

constexpr std::string_view kExitLine = "ffmpeg-exit=";
// ffmpeg's own messages: the last lines say why it failed.
constexpr size_t kReportedLines = 8;
// FFREPORT's level: ffmpeg's messages down to its information (32), which
// holds the errors and the lines that lead to them.
constexpr std::string_view kReportLevel = ":level=32";

// A file name as FFREPORT's "file=" takes it: ffmpeg reads the value as
// key=value pairs split at ":", where a backslash escapes the next character
// and '...' quotes everything but a quote, and then expands "%p", "%t" and
// "%%" in the name. Windows paths are quoted (their backslashes stay), others
// escaped, which keeps the value free of quotes for the shell.
std::string reportValue(const std::string& log, core::Shell shell) {
  std::string value = shell == core::Shell::cmd ? "'" : "";
  for (size_t i = 0; i < log.size();) {
    // A two-byte character goes as it is: its second byte may look like a
    // backslash.
    const size_t n = text::gbkCharacterLength(log, i);
    const char c = log[i];
    if (n == 1 && c == '%')
      value += "%%";
    else if (n == 1 && c == '\'' && shell == core::Shell::cmd)
      value += "'\\''";
    else if (n == 1 && shell != core::Shell::cmd && (c == '\\' || c == '\'' || c == ':'))
      value += std::string("\\") + c;
    else
      value.append(log, i, n);
    i += n;
  }
  if (shell == core::Shell::cmd) value += "'";
  return "file=" + value + std::string(kReportLevel);
}

// A batch file's percent signs, which cmd would take for variables.
std::string doublePercents(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// The log's lines that ffmpeg wrote, as one text with LF line ends, without
// the line of its exit code.
std::string ffmpegLines(std::string_view log) {
  std::string kept;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(start, end - start);
    if (!line.starts_with(kExitLine)) {
      kept.append(line);
      kept += '\n';
    }
    start = end + 1;
  }
  return text::lastLines(kept, kReportedLines);
}

std::string withCrLf(std::string_view gbk) {
  std::string out;
  for (char c : gbk) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

RunEndNotice failure(std::string text, std::string_view utf8Lines, const VerifiedRun& run) {
  RunEndNotice notice;
  notice.failed = true;
  notice.text = std::move(text) + "\r\n输出文件没有生成：" + run.output;
  if (run.replace) notice.text += "\r\n原有的输出文件没有改动。";
  if (!utf8Lines.empty()) notice.text += "\r\n\r\nffmpeg 最后的输出：\r\n" + withCrLf(platform::utf8ToGbk(utf8Lines));
  return notice;
}

}  // namespace

std::string logPathFor(const std::string& partial) { return partial + ".log"; }

std::string verifiedBatchText(std::string_view command, const std::string& log, core::Shell shell, PauseAt pause) {
  std::string text;
  if (shell == core::Shell::cmd) {
    // The redirection goes first: "=1>>" would name the output handle 1,
    // and Wine's cmd does not redirect a bracketed echo.
    text = "@set \"FFREPORT=" + doublePercents(reportValue(log, shell)) + "\"\r\n" + std::string(command) +
           "\r\n@>>\"" + doublePercents(log) + "\" echo " + std::string(kExitLine) + "%errorlevel%";
  } else {
    // Every line of the batch file is a shell of its own: the variable, the
    // run and the exit code go into one line, which ends with ffmpeg's code.
    const std::string value = core::quoteValue(reportValue(log, shell), shell, core::QuoteContext::none, false);
    const std::string logWord = core::quoteValue(log, shell, core::QuoteContext::none, false);
    const size_t start = command.find_first_not_of('@');
    text = std::string(command.substr(0, start)) + "FFREPORT=" + value + " " + std::string(command.substr(start)) +
           "; s=$?; echo " + std::string(kExitLine) + "$s >>" + logWord + "; exit $s";
  }
  switch (pause) {
    case PauseAt::end:
      return text + "\r\nPause";
    case PauseAt::failure:
      return text + "\r\n@if %errorlevel% neq 0 Pause";
    case PauseAt::never:
      break;
  }
  return text;
}

std::optional<int> loggedExitCode(std::string_view log) {
  const size_t at = log.rfind(kExitLine);
  if (at == std::string_view::npos || (at > 0 && log[at - 1] != '\n')) return std::nullopt;
  const std::string_view rest = log.substr(at + kExitLine.size());
  // cmd's error level is a signed 32-bit number: a program ended by Ctrl+C
  // reads -1073741510.
  int code = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return code;
}

RunEndNotice finishVerifiedRun(const VerifiedRun& run, const platform::ConsoleRunEnd& end, media::Prober& prober,
                               bool stopped) {
  const std::string log = platform::readFile(run.log).value_or("");
  platform::deleteFile(run.log);
  if (!run.progress.empty()) platform::deleteFile(run.progress);
  // Without the log's line, the interpreter's exit code where the system
  // followed the run: an ffmpeg that is a batch file (a wrapper) takes cmd's
  // control with it, and its exit code is the run's.
  std::optional<int> code = loggedExitCode(log);
  if (!code && !end.killed && !stopped) code = end.exitCode;
  const std::string lines = ffmpegLines(log);
  if (stopped || end.killed || !code || *code != 0) {
    platform::deleteFile(run.partial);
    if (stopped) {
      RunEndNotice notice = failure("运行已停止，ffmpeg 被结束。", "", run);
      notice.failed = false;
      return notice;
    }
    if (!code)
      return failure("ffmpeg 没有运行完（它被结束了，或它的窗口被关闭了）。", lines.empty() ? end.lastLines.value_or("") : lines,
                     run);
    return failure("ffmpeg 运行失败（退出码 " + std::to_string(*code) + "）。", lines, run);
  }
  const media::Verified verified = media::verifyPartial(run.partial, run.plan, run.container, prober);
  switch (verified.result) {
    case media::Verified::Result::missing:
      return failure("ffmpeg 运行完了，却没有写出文件。", lines, run);
    case media::Verified::Result::unreadable:
      return failure("ffmpeg 运行完了，但 ffprobe 读不了它写出的文件：\r\n" + platform::utf8ToGbk(verified.detail), lines,
                     run);
    case media::Verified::Result::differs: {
      // The streams that differ, by their place in the file.
      std::string rows;
      for (size_t i = 0; i < verified.rows.size(); ++i)
        if (!verified.rows[i].matches)
          rows += "\r\n第 " + std::to_string(i + 1) + " 条流：应为 " + platform::utf8ToGbk(verified.rows[i].intended) +
                  "，实为 " + platform::utf8ToGbk(verified.rows[i].actual);
      if (rows.empty()) rows = "\r\n文件中没有流";
      return failure("ffmpeg 运行完了，但写出的文件中的流与命令要求的不符：" + rows, "", run);
    }
    case media::Verified::Result::matches:
      break;
  }
  std::string reason;
  if (!platform::moveFile(run.partial, run.output, run.replace, reason)) {
    platform::deleteFile(run.partial);
    return failure("写出的文件检查无误，但不能命名为输出文件的名字：" + reason, "", run);
  }
  RunEndNotice notice;
  notice.text = "运行成功，ffprobe 检查了输出文件中的流。\r\n输出文件：" + run.output;
  return notice;
}

}  // namespace app
