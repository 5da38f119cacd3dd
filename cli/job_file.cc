/*
 * Finds data.ini and reads the job list from it. configFile picks the path: core::configPathIn
 * gives it from the program's folder, and when that is not the file beside the program it makes
 * the configuration folder, falling back to a readable data.ini beside the program when it cannot.
 * It then writes the default contents if the file is missing and checks that the file opens.
 * readJobs splits the job names at '|' and reads each job's scheme, note and template under the
 * name's index. findJob and schemeInWords then work on those GBK texts.
 */
#include "cli/job_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/config_file.h"
#include "platform/directories.h"
#include "platform/encoding.h"
#include "text/ascii.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"
#include "platform/ini_file.h"
#include "text/gbk_text.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// Paths are GBK, but every error message is UTF-8, so each path is converted before it goes into
// one.
std::string u(const std::string& gbk) { return platform::gbkToUtf8(gbk); }

// Why the file cannot be read, or empty when it can.
std::string unreadable(const std::string& path) {
  // The error_code keeps fs::status from throwing. A failed status has no file type, so fs::exists
  // is false and the failure is reported as "it does not exist".
  std::error_code error;
  const auto status = fs::status(platform::fsPath(path), error);
  if (!fs::exists(status)) return "it does not exist";
  if (fs::is_directory(status)) return "it is a folder";
  // errno is cleared so that a zero after a failed open means no reason was given; the generic
  // text is used then instead of a stale errno.
  errno = 0;
  std::ifstream in(platform::fsPath(path), std::ios::binary);
  if (!in) return errno ? std::strerror(errno) : "it cannot be opened";
  return "";
}

// The folder part of a path (without the trailing separator).
std::string folderOf(const std::string& path) {
  // Only the native separator is sought. A path without one gives an empty folder, which
  // configFile takes to mean the configuration folder is unknown.
  const size_t cut = path.find_last_of(platform::kPathSeparator);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// The scheme letters with the groups they open, in the window's order.
struct Group {
  char letter;
  std::string_view words;
};
// The order here is the order of schemeInWords: a scheme of "EA" still reads "video, subtitle 1".
constexpr Group kGroups[] = {{'A', "video"},      {'B', "cover"},      {'C', "audio 1"},
                             {'D', "audio 2"},    {'E', "subtitle 1"}, {'F', "subtitle 2"}};

}  // namespace

std::optional<std::string> configFile(std::string& error) {
  const std::string program = platform::moduleFileName();
  const size_t cut = program.find_last_of(platform::kPathSeparator);
  // A program path without a separator is taken to lie in ".", so beside becomes "." followed by
  // the separator and data.ini.
  const std::string programFolder = cut == std::string::npos ? "." : program.substr(0, cut);
  const std::string beside = programFolder + platform::kPathSeparator + "data.ini";
  // When core's path is the one beside the program, no folder is made and the code goes straight
  // to writing or reading that file.
  const std::string path = core::configPathIn(programFolder);
  if (path != beside) {
    // In the user's configuration folder, which may not be there: without
    // it a data.ini beside the program still serves, read-only.
    const std::string folder = folderOf(path);
    std::error_code made;
    // create_directories reports failure through `made`. A folder that already exists is not a
    // failure.
    if (!folder.empty()) fs::create_directories(platform::fsPath(folder), made);
    if (folder.empty() || made) {
      // The fallback is taken only when the file beside the program opens; otherwise both reasons
      // go into one message.
      if (unreadable(beside).empty()) return beside;
      error = folder.empty() ? "the user's configuration folder is unknown (is HOME set?)"
                             : "cannot make the configuration folder '" + u(folder) + "': " + made.message();
      error += "; and no data.ini can be read beside the program in '" + u(programFolder) + "'";
      return std::nullopt;
    }
  }
  // A missing file is written with the defaults before the read check, so the first run creates
  // it.
  if (!platform::fileExists(path)) {
    const std::string contents = core::defaultConfig();
    const std::string_view pieces[] = {contents};
    errno = 0;
    if (!platform::writeFile(path, pieces)) {
      error = "cannot write the default data.ini '" + u(path) + "': " + (errno ? std::strerror(errno) : "it cannot be made");
      return std::nullopt;
    }
  }
  // Even a file just written is checked, because existing and opening are separate failures.
  if (const std::string why = unreadable(path); !why.empty()) {
    error = "cannot read data.ini '" + u(path) + "': " + why;
    return std::nullopt;
  }
  return path;
}

std::optional<std::vector<Job>> readJobs(std::string& error) {
  const auto path = configFile(error);
  if (!path) return std::nullopt;
  auto read = [&](std::string_view section, std::string_view key) {
    return platform::readConfigItem(*path, section, key);
  };
  std::vector<Job> jobs;
  // Each job's key is its zero-based index in the '|' list, as a decimal: the third name reads key
  // "2" in the scheme, note and command sections.
  const auto names = text::splitText(read(core::section::jobs, "name"), "|");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string key = std::to_string(i);
    jobs.push_back({static_cast<int>(i), names[i], read(core::section::schemes, key),
                    read(core::section::commandNotes, key), read(core::section::commands, key)});
  }
  return jobs;
}

// Matching takes two passes: first an exact match by number, whole name or bare name, then a
// unique prefix. Both sides are converted to GBK and lowered for ASCII letters only.
std::optional<Job> findJob(const std::vector<Job>& jobs, std::string_view utf8) {
  const std::string gbk = text::lowerAscii(platform::utf8ToGbk(utf8));
  // An empty text, or one that converts to empty, matches nothing instead of being a prefix of
  // every name.
  if (gbk.empty()) return std::nullopt;
  // The list's names start with their number ("3 添加单音轨"): the name
  // without it counts as the name too.
  auto bare = [](const Job& job) {
    // The number must be followed by a space. With number 3, "3 x" gives "x", while "30 x" is left
    // whole.
    const std::string number = std::to_string(job.number) + " ";
    return text::lowerAscii(job.name.starts_with(number) ? job.name.substr(number.size()) : job.name);
  };
  for (const Job& job : jobs)
    if (std::to_string(job.number) == gbk || text::lowerAscii(job.name) == gbk || bare(job) == gbk) return job;
  // Else the one job whose name starts with the text.
  std::optional<Job> found;
  for (const Job& job : jobs)
    if (bare(job).starts_with(gbk) || text::lowerAscii(job.name).starts_with(gbk)) {
      // Two prefix matches give nullopt, the same as no match, so the caller cannot tell an
      // ambiguous name from an unknown one.
      if (found) return std::nullopt;  // more than one
      found = job;
    }
  return found;
}

bool takes(const Job& job, char letter) {
  // Only a result above zero counts as held. The letter is sought as a one-character string, so it
  // must be upper case, as in kGroups.
  return text::findText(job.scheme, std::string(1, letter)) > 0;
}

std::string schemeInWords(const Job& job) {
  std::string words;
  for (const Group& g : kGroups) {
    if (!takes(job, g.letter)) continue;
    if (!words.empty()) words += ", ";
    words += g.words;
  }
  // A scheme with none of A to F reads "no input", so messages never show an empty list.
  return words.empty() ? "no input" : words;
}

}  // namespace cli
