/*
 * Builds, from how a console run ended, the GBK text and icon of the window's end notice, or
 * nothing when there is nothing to say.
 */
#include "app/run_end.h"

#include "platform/encoding.h"

namespace app {

std::optional<RunEndNotice> runEndNotice(const platform::ConsoleRunEnd& end, const std::string& output,
                                         bool outputExists) {
  const bool succeeded = !end.killed && end.exitCode == 0;
  // Gathered runs, which carry last lines, always get a notice; console runs only after a success
  // whose named output exists.
  if (!end.lastLines && !(end.inConsole && succeeded && !output.empty() && outputExists)) return std::nullopt;
  // An unknown exit code is printed as -1.
  const int code = end.exitCode.value_or(-1);
  RunEndNotice notice;
  notice.failed = !succeeded;
  notice.text = end.killed ? "命令被中止（信号 " + std::to_string(code) + "）。"
                : succeeded ? "命令已运行完毕（退出码 0）。"
                            : "命令运行失败（退出码 " + std::to_string(code) + "）。";
  if (succeeded && !output.empty()) notice.text += "\r\n输出文件：" + output;
  if (end.lastLines && !end.lastLines->empty()) {
    std::string crlf;
    // The gathered lines are UTF-8 with LF ends; the notice wants GBK with CRLF.
    for (char c : platform::utf8ToGbk(*end.lastLines)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    notice.text += "\r\n\r\n最后的输出：\r\n" + crlf;
  }
  return notice;
}

}  // namespace app
