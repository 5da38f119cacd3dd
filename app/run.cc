// Running the composed command: it goes into a batch file, which the command
// interpreter runs in a console of its own.
#include "app/app.h"
#include "app/ui.h"
#include "platform/batch_file.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {
constexpr std::string_view kErrorCaption = "----> 出错啦 <----";
}  // namespace

int64_t onRun(const Args&) {
  using namespace main_ids;
  bool autoClose = ui::checked(autoCloseCheck);
  std::string command = ui::editText(commandEdit);
  if (command.empty()) {
    rt::services::calls::messageBox("请生成代码后再尝试！", 0, kErrorCaption);
    return 0;
  }
  // Without auto-close the console waits for a key, so errors can be read.
  std::string content = autoClose ? command : command + "\r\nPause";
  // A batch file that could not be written is never run: whatever file is
  // there may not be ours. The user learns where and why.
  auto path = platform::batchFilePath();
  std::string reason(platform::kNoPrivateTempDirectory);
  if (!path || !platform::writeBatchFile(*path, content, reason)) {
    std::string where = path ? *path + "\r\n" : std::string();
    rt::services::calls::messageBox("无法写入批处理文件，命令没有运行：\r\n" + where + reason, platform::mb::IconError,
                        kErrorCaption);
    return 0;
  }
  rt::services::calls::runProgram(platform::batchCommandLine(*path));
  return 0;
}

}  // namespace app
