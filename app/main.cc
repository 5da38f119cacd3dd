// Muxbrisk: the program starts here and, once its window is up, never
// returns. `--help` says what it is and which data.ini it uses.
#include <string>
#include <vector>

#include "app/config.h"
#include "app/program.h"
#include "platform/console.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"
#include "runtime/frame/program.h"
#include "ui/ui.h"

namespace {

std::string helpText() {
  const std::string self = platform::moduleFileName();
  const std::string directory = self.substr(0, self.rfind(platform::kPathSeparator));
  // GBK like every narrow text of the program, converted once for the console.
  return platform::gbkToUtf8(
         "Usage: muxbrisk [--help]\n"
         "\n"
         "Muxbrisk composes and runs ffmpeg command lines for seven muxing jobs: a cover\n"
         "picture, one or two subtitles, one or two audio tracks. Pick a job, fill in the\n"
         "inputs, press 生成 to compose the command and 运行 to run it.\n"
         "\n"
         "Jobs, templates and choices are kept in:\n  " +
         core::configPathIn(directory) +
         "\n(beside the program when its folder is writable and not where the system keeps its\n"
         "programs, else in the user's configuration folder). Edit the templates there with any\n"
         "text editor.\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::consoleArguments(argc, argv);
  // Other arguments (such as a file dropped on the program's icon) are
  // ignored, as they always were.
  if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
    platform::attachParentConsole();
    platform::writeConsole(platform::Stream::out, helpText());
    return 0;
  }
  rt::runApplication(app::muxbriskProgram(), ui::nativeBackend());
}
