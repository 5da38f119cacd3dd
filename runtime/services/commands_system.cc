// Configuration file, files, directories, processes and special folders.
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/special_folders.h"
#include "runtime/frame/runtime.h"
#include "runtime/services/commands.h"
#include "platform/ini_file.h"
#include "runtime/services/records.h"

namespace rt::services::commands {

using services::Args;
using services::setBool;
using services::setText;

// All four texts are passed on, including the default at index 3. The platform call gets the key,
// section and default exactly as given.
void readConfigItem(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setText(r, platform::readConfigItem(args.text(0), args.text(1), args.text(2), args.text(3)));
}

void writeConfigItem(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // A missing key or value reaches the platform call as nullopt rather than empty text, so an
  // omitted argument and an empty string stay distinct.
  auto key = args.optText(2);
  auto value = args.optText(3);
  setBool(r, platform::writeConfigItem(args.text(0), args.text(1),
                                       key ? std::optional<std::string_view>(*key) : std::nullopt,
                                       value ? std::optional<std::string_view>(*value) : std::nullopt));
}

// Fills no result record; only the file text is read.
void beginConfigBatch(ValueRecord*, int32_t argc, const ValueRecord* a) {
  platform::beginConfigBatch(Args(argc, a).text(0));
}

void endConfigBatch(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  setBool(r, platform::endConfigBatch(Args(argc, a).text(0)));
}

void runDirectory(ValueRecord* r, int32_t, const ValueRecord*) { setText(r, runtime().programDirectory()); }

void exeFileName(ValueRecord* r, int32_t, const ValueRecord*) { setText(r, runtime().programFileName()); }

void currentDirectory(ValueRecord* r, int32_t, const ValueRecord*) { setText(r, platform::currentDirectory()); }

// An empty path gives false without asking the platform.
void fileExists(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  setBool(r, !args.text(0).empty() && platform::fileExists(args.text(0)));
}

void writeFile(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  std::vector<std::string> pieces;
  // Every argument after the path is taken as bytes, in order. The strings are all built before
  // views points into them, since growing the vector could move their buffers.
  for (int i = 1; i < args.count(); ++i) pieces.push_back(args.bytes(i));
  std::vector<std::string_view> views(pieces.begin(), pieces.end());
  std::string path = args.text(0);
  // The pieces are still gathered when the path is empty; the result is then false and nothing is
  // written.
  setBool(r, !path.empty() && platform::writeFile(path, views));
}

void runProgram(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  Args args(argc, a);
  // The show mode defaults to 2 and is held to 1 through 6, so 9 becomes 6 and 0 becomes 1.
  int show = std::clamp(args.integer(2, 2), 1, 6);
  setBool(r, platform::startProgram(args.text(0), args.boolean(1), show));
}

void specialFolder(ValueRecord* r, int32_t argc, const ValueRecord* a) {
  setText(r, platform::specialFolder(Args(argc, a).integer(0)));
}

}  // namespace rt::services::commands
