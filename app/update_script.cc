#include "app/update_script.h"

#include "text/cmd_quoting.h"
#include "text/gbk.h"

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

bool scriptCanName(std::string_view path, char separator) {
  // Character by character: the trail byte of a two-byte one (never a
  // control byte or a quote) may be 0x5C, which no interpreter takes for a
  // separator.
  for (size_t i = 0; i < path.size();) {
    const size_t n = text::gbkCharacterLength(path, i);
    const char c = path[i];
    i += n;
    if (n > 1) continue;
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"') return false;
    if (c == '\\' && separator != '\\') return false;
  }
  return true;
}

}  // namespace app
