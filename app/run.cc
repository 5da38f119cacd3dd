// Running the composed command: it goes into a batch file of the run's own,
// which the command interpreter runs in a console of its own.
#include "app/app.h"
#include "app/ui.h"
#include "platform/batch_file.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

int64_t onRun(const Args&) {
  using namespace main_ids;
  bool autoClose = ui::checked(autoCloseCheck);
  std::string command = ui::editText(commandEdit);
  if (command.empty()) {
    // An error box looks like one: with the error icon.
    rt::services::calls::messageBox("请生成代码后再尝试！", platform::mb::IconError, kErrorCaption);
    return 0;
  }
  // Without auto-close the console waits for a key, so errors can be read.
  std::string content = autoClose ? command : command + "\r\nPause";
  // A batch file that could not be written is never run: whatever file is
  // there may not be ours. The user learns where and why.
  const platform::BatchRun run = platform::startBatchRun(content);
  if (!run.started) {
    const std::string what = run.written ? "无法启动命令解释器，命令没有运行：" : "无法写入批处理文件，命令没有运行：";
    const std::string where = run.path.empty() ? std::string() : run.path + "\r\n";
    rt::services::calls::messageBox(what + "\r\n" + where + run.reason, platform::mb::IconError, kErrorCaption);
  }
  return 0;
}

}  // namespace app
