#pragma once
// Compiles the readable window layouts (app/layouts/*.layout, format in
// app/layouts/README.md) into the window-template block.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vocabulary/template_block.h"

namespace layoutc {

// Handler name -> offset into the application's code table.
using HandlerTable = std::map<std::string, int32_t, std::less<>>;

// One name per line; the line's number from 0 is the offset. Blank lines,
// duplicates and names that are not identifiers are errors.
std::optional<HandlerTable> parseHandlers(std::string_view text, std::string& error);

// UTF-8 to GBK. False for input that is not UTF-8 or holds a character that
// GBK cannot represent.
bool utf8ToGbk(std::string_view utf8, std::string& gbk);

using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

class LayoutCompiler {
 public:
  explicit LayoutCompiler(HandlerTable handlers, FileReader reader = readWholeFile);

  // Adds the windows of one layout source, in order. `fileName` names the
  // source in messages; file references are resolved against `baseDir`.
  // False when the source has errors (see errors()).
  bool add(std::string_view source, const std::string& fileName,
           const std::filesystem::path& baseDir);

  const rt::TemplateBlock& block() const { return block_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  struct Session;
  HandlerTable handlers_;
  FileReader reader_;
  rt::TemplateBlock block_;
  std::vector<std::string> errors_;
};

}  // namespace layoutc
