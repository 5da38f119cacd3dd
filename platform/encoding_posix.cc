#include "platform/encoding.h"

#include <iconv.h>

#include "text/ascii.h"
#include "text/gbk.h"
#include "text/utf8.h"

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
constexpr std::string_view kUtf8Euro = "\xE2\x82\xAC";
constexpr wchar_t kWideEuro = static_cast<wchar_t>(text::kEuroSign);

std::string_view bytesOf(std::wstring_view wide) {
  return {reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t)};
}

// Linux names files by bytes, which need not be UTF-8 (an unzipped GBK name,
// a Latin-1 one). Such a byte B (0x80 to 0xFF) crosses into the GBK text as
// the private-use character U+F700 + B, and back out as the byte itself, so
// that every name the file system holds survives the round trip.
constexpr char32_t kByteEscapeFirst = 0xF780;

// Code page 936's euro sign is the single byte 0x80, which GB18030 lacks
// (glibc reads it as a byte of no character and writes the euro sign
// 0xA2E3). As on Windows, a GBK text's 0x80 that stands as a character of
// its own (not as the second byte of a pair) is read as the euro sign,
// `euro` in the target form; the runs between go through iconv.
std::string fromGbk(const char* to, std::string_view gbk, std::string_view euro, std::string_view replacement) {
  std::string out;
  size_t run = 0, i = 0;
  while (i < gbk.size()) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    if (c == text::kEuroByte) {
      out += convert(to, "GB18030", gbk.substr(run, i - run), 1, replacement);
      out += euro;
      run = ++i;
    } else if (c > text::kEuroByte && text::startsGb18030Quad(gbk, i)) {
      i += 4;
    } else {
      i += text::gbkCharacterLength(gbk, i);
    }
  }
  return out + convert(to, "GB18030", gbk.substr(run), 1, replacement);
}

// The other way: the euro sign (`euro` in the source form, a whole number
// of `unit`s) is written as the byte 0x80, the runs between by iconv.
std::string toGbk(const char* from, std::string_view in, std::string_view euro, size_t unit) {
  std::string out;
  size_t run = 0;
  for (size_t at = in.find(euro); at != std::string_view::npos; at = in.find(euro, at + unit)) {
    if (at % unit != 0) continue;
    out += convert("GB18030", from, in.substr(run, at - run), unit, kGbkReplacement);
    out += static_cast<char>(text::kEuroByte);
    run = at + euro.size();
  }
  return out + convert("GB18030", from, in.substr(run), unit, kGbkReplacement);
}

}  // namespace

std::string gbkToUtf8(std::string_view gbk) {
  // Most names and texts are ASCII: the same bytes, without iconv.
  if (text::isAsciiText(gbk)) return std::string(gbk);
  std::string utf8 = fromGbk("UTF-8", gbk, kUtf8Euro, kUtf8Replacement);
  // The escaped bytes back as themselves: U+F780..U+F7FF is EF 9E 80..EF 9F BF.
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\xEF' && i + 2 < utf8.size() && (utf8[i + 1] == '\x9E' || utf8[i + 1] == '\x9F') &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xC0) == 0x80) {
      const unsigned char low = static_cast<unsigned char>(utf8[i + 2]);
      out += static_cast<char>(utf8[i + 1] == '\x9E' ? low : low + 0x40);
      i += 2;
      continue;
    }
    out += utf8[i];
  }
  return out;
}

std::string utf8ToGbk(std::string_view utf8) {
  if (text::isAsciiText(utf8)) return std::string(utf8);
  std::string escaped;
  escaped.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t n = text::utf8SequenceLength(utf8, i);
    if (n > 0) {
      escaped.append(utf8.substr(i, n));
      i += n;
      continue;
    }
    text::appendUtf8(escaped, kByteEscapeFirst + static_cast<unsigned char>(utf8[i]) - 0x80);
    ++i;
  }
  return toGbk("UTF-8", escaped, kUtf8Euro, 1);
}

std::wstring gbkToWide(std::string_view gbk) {
  const std::string replacement(reinterpret_cast<const char*>(&kWideReplacement), sizeof(wchar_t));
  const std::string euro(reinterpret_cast<const char*>(&kWideEuro), sizeof(wchar_t));
  const std::string bytes = fromGbk("WCHAR_T", gbk, euro, replacement);
  std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
  return wide;
}

std::string wideToGbk(std::wstring_view wide) {
  return toGbk("WCHAR_T", bytesOf(wide), bytesOf(std::wstring_view(&kWideEuro, 1)), sizeof(wchar_t));
}

}  // namespace platform
