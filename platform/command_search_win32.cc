/*
 * Searches for a command as cmd would: the name as given, then with each PATHEXT extension. It
 * looks in the program's folder, then in each PATH folder, or looks directly when the name holds a
 * separator or a drive colon.
 */
#include "platform/command_search.h"

#include <windows.h>

#include <vector>

#include "platform/encoding.h"
#include "platform/environment.h"
#include "platform/interpreter_win32.h"

namespace platform {

namespace {

// Splits a semicolon list and drops empty parts, so "a;;b;" gives a and b.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find(';', start);
    std::string part = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

bool isFile(const std::string& gbkPath) {
  const DWORD attributes = GetFileAttributesW(gbkToWide(gbkPath).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<std::string> findCommand(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // The bare name is tried before any extension, so a file named exactly as given wins over the
  // same name with .EXE.
  std::vector<std::string> names{name};
  for (const std::string& extension : split(environmentValue("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD")))
    names.push_back(name + extension);
  if (name.find_first_of("\\/:") != std::string::npos) {
    for (const std::string& candidate : names)
      if (isFile(candidate)) return candidate;
    return std::nullopt;
  }
  std::vector<std::string> folders{wideToGbk(programFolder())};
  for (std::string& folder : split(environmentValue("PATH").value_or(""))) {
    // cmd takes a quoted entry without its quotes.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') folder = folder.substr(1, folder.size() - 2);
    folders.push_back(folder);
  }
  for (const std::string& folder : folders) {
    // A folder that is empty or already ends in a backslash gets no separator added; an empty one
    // leaves the candidate relative to the current directory.
    const std::string prefix = folder.empty() || folder.back() == '\\' ? folder : folder + "\\";
    for (const std::string& candidate : names)
      if (isFile(prefix + candidate)) return prefix + candidate;
  }
  return std::nullopt;
}

std::string howToGetFfmpeg() {
  return "请把 ffmpeg.exe 和 ffprobe.exe 放在本程序所在的文件夹：\r\n" + wideToGbk(programFolder());
}

}  // namespace platform
