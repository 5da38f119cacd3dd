#include "platform/encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

// Converts `in` with iconv. A unit (one byte, or one wchar_t for the wide
// form) that does not start a valid character is skipped and stands as
// `replacement` in the output, so nothing stops the conversion half way.
std::string convert(const char* to, const char* from, std::string_view in, size_t unit,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  out.reserve(in.size() * 3 / 2);
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char chunk[1024];
  while (inLeft > 0) {
    char* outPtr = chunk;
    size_t outLeft = sizeof chunk;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<size_t>(outPtr - chunk));
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    const size_t skip = std::min(unit, inLeft);
    inPtr += skip;
    inLeft -= skip;
    out.append(replacement);
  }
  iconv_close(cd);
  return out;
}

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr std::string_view kGbkReplacement = "\x84\x31\xA4\x37";
constexpr wchar_t kWideReplacement = 0xFFFD;

std::string_view bytesOf(std::wstring_view wide) {
  return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  return convert("UTF-8", "GB18030", gbk, 1, kUtf8Replacement);
}

std::string utf8ToGbk(std::string_view utf8) {
  return convert("GB18030", "UTF-8", utf8, 1, kGbkReplacement);
}

std::wstring gbkToWide(std::string_view gbk) {
  const std::string replacement(reinterpret_cast<const char*>(&kWideReplacement), sizeof(wchar_t));
  const std::string bytes = convert("WCHAR_T", "GB18030", gbk, 1, replacement);
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return wide;
}

std::string wideToGbk(std::wstring_view wide) {
  return convert("GB18030", "WCHAR_T", bytesOf(wide), sizeof(wchar_t), kGbkReplacement);
}

}  // namespace platform
