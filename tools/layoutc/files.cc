// Handler list, file reading and the UTF-8 to GBK conversion of the tool.
#include <iconv.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "text/ascii.h"
#include "tools/layoutc/layout_compiler.h"

namespace layoutc {

namespace {

// Accepts ASCII letters, digits and underscores with no leading digit; an empty name fails.
bool isIdentifier(std::string_view s) {
  if (s.empty() || text::isAsciiDigit(s[0])) return false;
  for (char c : s) {
    if (!text::isAsciiAlnum(c) && c != '_') return false;
  }
  return true;
}

}  // namespace

std::optional<HandlerTable> parseHandlers(std::string_view text, std::string& error) {
  HandlerTable table;
  // Only one trailing LF is dropped, so a final newline adds no empty last line, but a blank line
  // anywhere else is refused as not a handler name.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty()) {
    error = "no handlers listed";
    return std::nullopt;
  }
  size_t start = 0;
  // Handlers are numbered from 0 in file order, while error messages count lines from 1.
  for (int32_t number = 0;; ++number) {
    const size_t end = text.find('\n', start);
    // With npos as the length, substr takes the rest of the text for the last line.
    std::string_view name = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    const std::string where = "line " + std::to_string(number + 1) + ": ";
    if (!isIdentifier(name)) {
      error = where + "not a handler name";
      return std::nullopt;
    }
    if (!table.emplace(std::string(name), number).second) {
      error = where + std::string(name) + " listed twice";
      return std::nullopt;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return table;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool utf8ToGbk(std::string_view utf8, std::string& gbk) {
  // GB18030 agrees with GBK on every GBK character; a character outside GBK
  // comes out as a four-byte sequence (second byte a digit) and is refused.
  iconv_t cd = iconv_open("GB18030", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // The whole conversion is done in one call; if this buffer fills up, iconv returns an error and
  // the check below refuses the input.
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* dst = out.data();
  size_t outLeft = out.size();
  size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  for (size_t i = 0; i < out.size();) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // Stepping two bytes from each lead byte keeps every check on a lead byte; a lead byte at the
    // very end is refused too.
    if (i + 1 >= out.size() || (out[i + 1] >= '0' && out[i + 1] <= '9')) return false;
    i += 2;
  }
  // gbk is written only on success, so a failed call leaves the caller's string as it was.
  gbk = std::move(out);
  return true;
}

}  // namespace layoutc
