#include "platform/ini_file.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/files.h"
#include "platform/ini_file_encoding.h"
#include "text/gbk.h"

namespace platform {

using text::IniDocument;

namespace {

// The leading bytes 1 to 32 that readConfigItem skips in names.
std::string_view skipControlBytes(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) >= 1 && static_cast<unsigned char>(s.front()) <= 32)
    s.remove_prefix(1);
  return s;
}

// The file as text; nullopt when it is there but cannot be read.
std::optional<IniFileText> loadIniFile(const std::string& path) {
  const std::optional<std::string> bytes = platform::readFile(path);
  if (!bytes && platform::fileExists(path)) return std::nullopt;
  return decodeIniFile(bytes.value_or(""));
}

// An open batch: the file as read at its start, with the batch's writes.
struct Batch {
  int depth = 0;
  bool readable = true;
  bool changed = false;
  IniFileEncoding encoding = IniFileEncoding::Gbk;
  IniDocument doc;
};

// Open batches by file name; only the user-interface thread touches them.
std::map<std::string, Batch, std::less<>>& batches() {
  static std::map<std::string, Batch, std::less<>> open;
  return open;
}

Batch* openBatch(std::string_view file) {
  auto found = batches().find(file);
  return found == batches().end() ? nullptr : &found->second;
}

bool applyWrite(IniDocument& doc, std::string_view section, std::optional<std::string_view> key,
                std::optional<std::string_view> value) {
  return !key     ? doc.removeSection(section)
         : !value ? doc.removeKey(section, *key)
                  : doc.setValue(section, *key, *value);
}

}  // namespace

std::string readConfigItem(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue) {
  file = skipControlBytes(file);
  section = skipControlBytes(section);
  key = skipControlBytes(key);
  if (file.empty() || section.empty() || key.empty()) return {};
  const Batch* batch = openBatch(file);
  const IniDocument doc =
      batch ? batch->doc : IniDocument::parse(decodeIniFile(platform::readFile(std::string(file)).value_or("")).gbk);
  std::string value =
      doc.value(section, key, defaultValue.empty() ? std::nullopt : std::optional(defaultValue));
  value.resize(std::min(value.find('\0'), value.size()));
  if (value.size() > kConfigValueLimit) {
    size_t cut = 0;
    using text::highByteCharacterLength;
    while (cut + highByteCharacterLength(value, cut) <= kConfigValueLimit) cut += highByteCharacterLength(value, cut);
    value.resize(cut);
  }
  return value;
}

bool writeConfigItem(std::string_view file, std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value) {
  if (file.empty()) return false;
  // A line break would end the line early and start another: a key, or a
  // section heading that wins over the real one.
  auto breaksLine = [](std::optional<std::string_view> text) {
    return text && text->find_first_of("\r\n") != std::string_view::npos;
  };
  if (breaksLine(section) || breaksLine(key) || breaksLine(value)) return false;
  if (Batch* batch = openBatch(file)) {
    if (!batch->readable) return false;
    if (applyWrite(batch->doc, section, key, value)) batch->changed = true;
    return true;
  }
  const std::string path(file);
  // A file that is there but cannot be read is not overwritten.
  const std::optional<IniFileText> text = loadIniFile(path);
  if (!text) return false;
  IniDocument doc = IniDocument::parse(text->gbk);
  if (!applyWrite(doc, section, key, value)) return true;
  return platform::replaceFileAtomically(path, encodeIniFile(text->encoding, doc.serialise()));
}

void beginConfigBatch(std::string_view file) {
  if (Batch* batch = openBatch(file)) {
    ++batch->depth;
    return;
  }
  Batch& batch = batches()[std::string(file)];
  batch.depth = 1;
  const std::optional<IniFileText> text = file.empty() ? std::nullopt : loadIniFile(std::string(file));
  batch.readable = text.has_value();
  if (text) {
    batch.encoding = text->encoding;
    batch.doc = IniDocument::parse(text->gbk);
  }
}

bool endConfigBatch(std::string_view file) {
  const auto found = batches().find(file);
  if (found == batches().end()) return false;
  Batch& batch = found->second;
  if (--batch.depth > 0) return batch.readable;
  const bool ok = !batch.changed ||
                  platform::replaceFileAtomically(std::string(file), encodeIniFile(batch.encoding, batch.doc.serialise()));
  const bool result = batch.readable && ok;
  batches().erase(found);
  return result;
}

}  // namespace platform
