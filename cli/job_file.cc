#include "cli/job_file.h"

#include "core/config_file.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"
#include "runtime/services/ini_file.h"
#include "runtime/services/text.h"

namespace cli {

namespace {

std::string read(std::string_view section, std::string_view key) {
  return rt::services::readConfigItem(configFile(), section, key);
}

// The scheme letters with the groups they open, in the window's order.
struct Group {
  char letter;
  std::string_view words;
};
constexpr Group kGroups[] = {{'A', "video"},      {'B', "cover"},      {'C', "audio 1"},
                             {'D', "audio 2"},    {'E', "subtitle 1"}, {'F', "subtitle 2"}};

}  // namespace

std::string configFile() {
  const std::string program = platform::moduleFileName();
  const size_t cut = program.find_last_of(platform::kPathSeparator);
  const std::string path = core::configPathIn(cut == std::string::npos ? "." : program.substr(0, cut));
  if (!platform::fileExists(path)) {
    const std::string contents = core::defaultConfig();
    const std::string_view pieces[] = {contents};
    platform::writeFile(path, pieces);
  }
  return path;
}

std::vector<Job> readJobs() {
  std::vector<Job> jobs;
  const auto names = rt::services::splitText(read(core::section::jobs, "name"), "|");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string key = std::to_string(i);
    jobs.push_back({static_cast<int>(i), names[i], read(core::section::schemes, key),
                    read(core::section::commandNotes, key), read(core::section::commands, key)});
  }
  return jobs;
}

std::optional<Job> findJob(std::string_view utf8) {
  const std::string gbk = platform::utf8ToGbk(utf8);
  for (const Job& job : readJobs())
    if (std::to_string(job.number) == gbk || job.name == gbk) return job;
  return std::nullopt;
}

bool takes(const Job& job, char letter) {
  return rt::services::findText(job.scheme, std::string(1, letter)) > 0;
}

std::string schemeInWords(const Job& job) {
  std::string words;
  for (const Group& g : kGroups) {
    if (!takes(job, g.letter)) continue;
    if (!words.empty()) words += ", ";
    words += g.words;
  }
  return words.empty() ? "no input" : words;
}

}  // namespace cli
