#include "app/config.h"

#include "app/app.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "ui/ui.h"
#include "runtime/services/calls.h"
#include "platform/ini_file.h"

namespace app {

namespace {

constexpr std::string_view kConfigCaption = "data.ini";

using text::IniDocument;

// The copy the program runs on when there is no file to be had.
struct MemoryConfig {
  bool active = false;
  IniDocument document;
};
MemoryConfig& memory() {
  static MemoryConfig m;
  return m;
}

// Open write batches (ConfigWrites): while one is open the runtime holds the
// file's contents, so nothing asks the disk.
int openBatches = 0;

const IniDocument& defaultDocument() {
  static const IniDocument defaults = IniDocument::parse(core::defaultConfig());
  return defaults;
}

void runInMemory(IniDocument document) {
  memory() = {true, std::move(document)};
}

// The file exists, or was written anew from the defaults; when it cannot
// be, the program goes on in memory with the defaults and says so once.
void ensureFile(const std::string& path) {
  if (memory().active || rt::services::calls::fileExists(path)) return;
  if (rt::services::calls::writeFile(path, {core::defaultConfig()})) return;
  runInMemory(defaultDocument());
  reportConfigWriteFailure();
}

// Text that holds two-byte UTF-8 sequences and nothing that is not UTF-8.
// GBK text with Chinese in it is, in practice, never such text.
bool looksLikeUtf8(std::string_view bytes) {
  bool multiByte = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    multiByte = multiByte || length > 1;
    i += length;
  }
  return multiByte;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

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
  if (memory().active) return memory().document.value(section, key, std::nullopt);
  const std::string path = configPath();
  if (openBatches == 0 && !rt::services::calls::fileExists(path)) return defaultDocument().value(section, key, std::nullopt);
  return rt::services::calls::readConfigItem(path, section, key);
}

void writeConfig(std::string_view section, std::string_view key, std::string_view value) {
  const std::string path = configPath();
  if (openBatches == 0) ensureFile(path);
  if (memory().active) {
    memory().document.setValue(section, key, value);
    return;
  }
  if (!rt::services::calls::writeConfigItem(path, section, key, value)) reportConfigWriteFailure();
}

ConfigWrites::ConfigWrites() : path_(configPath()) {
  if (openBatches == 0) ensureFile(path_);
  if (memory().active) {
    path_.clear();
    return;
  }
  ++openBatches;
  rt::services::calls::beginConfigBatch(path_);
}

ConfigWrites::~ConfigWrites() {
  if (path_.empty()) return;
  --openBatches;
  if (!rt::services::calls::endConfigBatch(path_)) reportConfigWriteFailure();
}

void openConfig() {
  const std::string path = configPath();
  ensureFile(path);
  if (memory().active) return;
  const std::optional<std::string> bytes = platform::readFile(path);
  if (!bytes) {
    runInMemory(defaultDocument());
    reportConfigWriteFailure();
    return;
  }
  if (bytes->starts_with(kUtf8Bom) || !looksLikeUtf8(*bytes)) return;
  runInMemory(IniDocument::parse(platform::utf8ToGbk(*bytes)));
  globals().configWriteFailureShown = true;
  rt::services::calls::messageBox("配置文件是以 UTF-8 编码保存的：\r\n" + path +
                          "\r\n\r\n它必须保存为 GBK（ANSI）编码：请用文本编辑器把它另存为 GBK 编码。\r\n"
                          "本次运行按它的内容工作，但不会改写它，其中的选择将不会被保存。",
                      ui::mb::IconWarning, kConfigCaption);
}

bool configInMemory() { return memory().active; }

void resetConfigState() {
  memory() = {};
  openBatches = 0;
}

void reportConfigWriteFailure() {
  auto& g = globals();
  if (g.configWriteFailureShown) return;
  g.configWriteFailureShown = true;
  rt::services::calls::messageBox("无法写入配置文件：\r\n" + configPath() + "\r\n本次运行中的选择将不会被保存。",
                      ui::mb::IconWarning, kConfigCaption);
}

void offerDefaultConfig() {
  const std::string path = configPath();
  const int32_t pressed = rt::services::calls::messageBox(
      "配置文件中没有项目列表：\r\n" + path + "\r\n\r\n是否恢复默认配置？原文件将保留为 data.ini.bak。",
      ui::mb::YesNo | ui::mb::IconQuestion, kConfigCaption);
  if (pressed != answer::Yes) return;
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
