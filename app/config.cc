#include "app/config.h"

#include "app/app.h"
#include "platform/files.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"

namespace app {

namespace {

constexpr std::string_view kConfigCaption = "data.ini";
constexpr int32_t kAnswerYes = 5;  // messageBox's code for the Yes button

}  // namespace

std::string configPath() {
  // The place depends only on the folder, and the probe of a folder costs a
  // file creation on Windows: remember the last answer.
  static std::string lastDirectory, lastPath;
  const std::string directory = rt::services::calls::runDirectory();
  if (lastPath.empty() || directory != lastDirectory) {
    lastPath = core::configPathIn(directory);
    lastDirectory = directory;
  }
  return lastPath;
}

std::string readConfig(std::string_view section, std::string_view key) {
  return rt::services::calls::readConfigItem(configPath(), section, key);
}

void writeConfig(std::string_view section, std::string_view key, std::string_view value) {
  if (!rt::services::calls::writeConfigItem(configPath(), section, key, value)) reportConfigWriteFailure();
}

ConfigWrites::ConfigWrites() : path_(configPath()) { rt::services::calls::beginConfigBatch(path_); }

ConfigWrites::~ConfigWrites() {
  if (!rt::services::calls::endConfigBatch(path_)) reportConfigWriteFailure();
}

void reportConfigWriteFailure() {
  auto& g = globals();
  if (g.configWriteFailureShown) return;
  g.configWriteFailureShown = true;
  rt::services::calls::messageBox("无法写入配置文件：\r\n" + configPath() + "\r\n本次运行中的选择将不会被保存。",
                      platform::mb::IconWarning, kConfigCaption);
}

void offerDefaultConfig() {
  const std::string path = configPath();
  const int32_t answer = rt::services::calls::messageBox(
      "配置文件中没有项目列表：\r\n" + path + "\r\n\r\n是否恢复默认配置？原文件将保留为 data.ini.bak。",
      platform::mb::YesNo | platform::mb::IconQuestion, kConfigCaption);
  if (answer != kAnswerYes) return;
  // The old file is copied aside before the defaults replace it, so that it
  // survives whatever fails.
  const std::optional<std::string> old = platform::readFile(path);
  if (!old || !platform::replaceFileAtomically(path + ".bak", *old) ||
      !platform::replaceFileAtomically(path, core::defaultConfig())) {
    reportConfigWriteFailure();
  }
}

bool optionSet(std::string_view key) { return readConfig(core::section::configuration, key) == "1"; }

}  // namespace app
