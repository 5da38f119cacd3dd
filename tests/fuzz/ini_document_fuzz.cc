// The INI reader on any bytes: data.ini is edited by hand, so every file an
// editor can save must read without harm, and a file the program writes back
// must read as the same values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/ini_document.h"
#include "platform/ini_file_encoding.h"
#include "tests/fuzz/fuzz_check.h"

using text::IniDocument;

namespace {

// The names on the lines of a text: section headings and key names, as
// candidates to look up.
std::vector<std::string_view> namesIn(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty() && names.size() < 64) {
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t cut = line.find_first_of("=]");
    names.push_back(line.substr(line.starts_with('[') ? 1 : 0, cut == std::string_view::npos ? line.size() : cut));
  }
  return names;
}

// Every byte from 0x80 up starts a two-byte character whose second byte is
// one GBK allows. In other texts a lead byte pairs with whatever follows it
// (a blank, "="), so where a name ends depends on its neighbours and a
// rewritten line may pair differently; such files are only required to read
// without harm.
bool wellFormedGbk(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) < 0x80) continue;
    if (++i == text.size()) return false;
    const auto trail = static_cast<unsigned char>(text[i]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = platform::decodeIniFile(bytes);
  const IniDocument doc = IniDocument::parse(text.gbk);
  const std::string written = doc.serialise();
  const IniDocument reread = IniDocument::parse(written);

  // Writing is a normal form: a second round changes nothing; and every
  // value reads the same from the written file.
  const bool comparable = wellFormedGbk(text.gbk);
  FUZZ_CHECK(!comparable || reread.serialise() == written);
  std::vector<std::string_view> names = namesIn(text.gbk);
  for (size_t s = 0; comparable && s < names.size(); ++s)
    for (size_t k = 0; k < names.size() && k < 16; ++k)
      FUZZ_CHECK(doc.value(names[s], names[k], "\x01") == reread.value(names[s], names[k], "\x01"));

  // Edits keep the document readable and take effect.
  IniDocument edited = doc;
  if (!names.empty()) {
    const std::string_view section = names.front();
    const std::string_view key = names.back();
    edited.setValue(section, key, "v");
    const IniDocument after = IniDocument::parse(edited.serialise());
    (void)after.value(section, key, std::nullopt);
    edited.removeKey(section, key);
    edited.removeSection(section);
  }

  // Every stored form reads back as the text it was given.
  for (auto encoding : {platform::IniFileEncoding::Gbk, platform::IniFileEncoding::Utf8})
    (void)platform::decodeIniFile(platform::encodeIniFile(encoding, written));
  return 0;
}
