// What a job change costs on disk: its twenty-one writes to data.ini (the
// job and the twenty enabled states) made each on its own, every write a
// replace of the file, or gathered in one batch, one replace.
//
// muxbrisk_config_bench DIRECTORY [CHANGES [each|batch]]
// writes DIRECTORY/data.ini with the default contents, makes CHANGES job
// changes (default 20) each way (or only the one named), alternating
// between two jobs so that the writes change the file, and prints the time
// per job change.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_file.h"
#include "platform/files.h"
#include "platform/ini_file.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace svc = platform;

// The keys of the state section, in the order of the default contents.
std::vector<std::string> stateKeys() {
  const std::string text = core::defaultConfig();
  const std::string heading = "[" + std::string(core::section::currentState) + "]\r\n";
  std::vector<std::string> keys;
  size_t at = text.find(heading) + heading.size();
  for (size_t end; (end = text.find("\r\n", at)) != at; at = end + 2)
    keys.push_back(text.substr(at, text.find('=', at) - at));
  return keys;
}

void jobChange(const std::string& file, const std::vector<std::string>& keys, int change) {
  svc::writeConfigItem(file, core::section::currentSelection, "now", change % 2 ? "2" : "5");
  for (const auto& key : keys) svc::writeConfigItem(file, core::section::currentState, key, change % 2 ? "1" : "0");
}

double millisecondsPerChange(const std::string& file, const std::vector<std::string>& keys, int changes,
                             bool batched) {
  const auto start = Clock::now();
  for (int i = 0; i < changes; ++i) {
    if (batched) svc::beginConfigBatch(file);
    jobChange(file, keys, i);
    if (batched && !svc::endConfigBatch(file)) {
      std::fprintf(stderr, "data.ini could not be written\n");
      std::exit(1);
    }
  }
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / changes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view way = argc == 4 ? argv[3] : "";
  if (argc < 2 || argc > 4 || std::string_view(argv[1]) == "--help" ||
      (argc == 4 && way != "each" && way != "batch")) {
    const bool help = argc == 2;
    std::fprintf(help ? stdout : stderr,
                 "usage: muxbrisk_config_bench DIRECTORY [CHANGES [each|batch]]\n"
                 "Times a job change's writes to DIRECTORY/data.ini, each on its own and in one batch.\n");
    return help ? 0 : 2;
  }
  const int changes = argc >= 3 ? std::atoi(argv[2]) : 20;
  if (changes <= 0) {
    std::fprintf(stderr, "CHANGES must be a positive number\n");
    return 2;
  }
  const std::string file = std::string(argv[1]) + "/data.ini";
  if (!platform::replaceFileAtomically(file, core::defaultConfig())) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    return 1;
  }
  const std::vector<std::string> keys = stateKeys();
  std::printf("%d job changes of %zu writes each, in %s\n", changes, keys.size() + 1, argv[1]);
  if (way != "batch") {
    std::printf("each write on its own: %8.2f ms per job change\n", millisecondsPerChange(file, keys, changes, false));
  }
  if (way != "each") {
    std::printf("one batch per change:  %8.2f ms per job change\n", millisecondsPerChange(file, keys, changes, true));
  }
  return 0;
}
