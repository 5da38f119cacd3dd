#include "app/update_script.h"

#include "text/cmd_quoting.h"

namespace app {

using text::cmd::batchWord;

std::string replacementScript(std::string_view directory, std::string_view exeName, std::string_view downloadName,
                              char separator) {
  const std::string base = std::string(directory) + separator;
  const std::string exe = batchWord(exeName);
  const std::string oldExe = batchWord(base + std::string(exeName));
  const std::string download = batchWord(base + std::string(downloadName));
  // A quoted first word of "start" is the window title: give an empty one.
  const std::string started = oldExe.front() == '"' ? "\"\" " + oldExe : oldExe;
  return "@echo off\r\n"
         "Taskkill /f /im " + exe + "\r\n"
         "Del " + oldExe + "\r\n"
         "ren " + download + " " + exe + "\r\n"
         "if EXIST " + oldExe + " start " + started + "\r\n"
         "Del %0\r\n"
         "Exit";
}

}  // namespace app
