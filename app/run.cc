// Running the composed command: it goes into a batch file, which the command
// interpreter runs in a console of its own.
#include "app/app.h"
#include "app/ui.h"
#include "platform/batch_file.h"
#include "runtime/services/calls.h"

namespace app {

int64_t onRun(const Args&) {
  using namespace main_ids;
  bool autoClose = ui::checked(autoCloseCheck);
  std::string command = ui::editText(commandEdit);
  if (command.empty()) {
    rt::svc::messageBox("请生成代码后再尝试！", 0, "----> 出错啦 <----");
    return 0;
  }
  // Without auto-close the console waits for a key, so errors can be read.
  std::string content = autoClose ? command : command + "\r\nPause";
  // A batch file that could not be written is never run: whatever file is
  // there may not be ours.
  auto path = platform::batchFilePath();
  if (!path || !platform::writeBatchFile(*path, content)) return 0;
  rt::svc::runProgram("cmd /c" + *path);
  return 0;
}

}  // namespace app
