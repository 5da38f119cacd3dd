// What the window says when a run has ended: a run without a console always
// (how it ended, the output after a success, its last lines); a run shown
// in a console only after a success that made the composed output.
#include "app/run_end.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(RunEnd, TheNoticeSaysHowARunEndedWhereThereIsSomethingToSay) {
  using Lines = std::optional<std::string>;
  struct Case {
    const char* name;
    platform::ConsoleRunEnd end;
    std::string output;
    bool outputExists;
    std::optional<std::string> text;  // nullopt: nothing is said
    bool failed;
  };
  const std::string made = "/v/a_out.mkv";
  const Case cases[] = {
      // No console showed the run: its output was gathered.
      {"gathered failure", {1, false, false, Lines("x\ny")}, "", false,
       "命令运行失败（退出码 1）。\r\n\r\n最后的输出：\r\nx\r\ny", true},
      {"gathered success", {0, false, false, Lines("")}, "", false, "命令已运行完毕（退出码 0）。", false},
      {"gathered signal", {9, true, false, Lines("")}, "", false, "命令被中止（信号 9）。", true},
      {"gathered lines in GBK", {0, false, false, Lines(reinterpret_cast<const char*>(u8"完成"))}, "", false,
       "命令已运行完毕（退出码 0）。\r\n\r\n最后的输出：\r\n完成", false},
      // The file a run made is named after a success only.
      {"gathered success with output", {0, false, false, Lines("")}, made, true,
       "命令已运行完毕（退出码 0）。\r\n输出文件：" + made, false},
      {"gathered failure with output", {1, false, false, Lines("")}, made, true, "命令运行失败（退出码 1）。", true},
      {"gathered signal with output", {9, true, false, Lines("")}, made, true, "命令被中止（信号 9）。", true},
      // A console showed the run and may have closed by itself.
      {"console success with output", {0, false, true, std::nullopt}, made, true,
       "命令已运行完毕（退出码 0）。\r\n输出文件：" + made, false},
      {"console success, output missing", {0, false, true, std::nullopt}, made, false, std::nullopt, false},
      {"console success, typed by hand", {0, false, true, std::nullopt}, "", false, std::nullopt, false},
      {"console failure", {1, false, true, std::nullopt}, made, true, std::nullopt, false},
      {"console, end not followed", {std::nullopt, false, true, std::nullopt}, made, true, std::nullopt, false},
      // The program's own output: nobody watches a console there.
      {"own output", {0, false, false, std::nullopt}, made, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto notice = runEndNotice(c.end, c.output, c.outputExists);
    ASSERT_EQ(notice.has_value(), c.text.has_value());
    if (!notice) continue;
    EXPECT_EQ(notice->text, *c.text);
    EXPECT_EQ(notice->failed, c.failed);
  }
}

}  // namespace
}  // namespace app
