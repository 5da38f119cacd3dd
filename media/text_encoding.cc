#include "media/text_encoding.h"

#include <algorithm>
#include <cstdint>

#include "platform/encoding.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace media {

namespace {

using Byte = unsigned char;

bool isUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    bool cut = false;
    const size_t n = text::utf8SequenceLength(s, i, &cut);
    if (cut) return true;
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The most frequent characters of Chinese subtitles and their punctuation,
// as two-byte codes of each encoding: simplified forms in GBK, traditional
// forms in Big5 (的 是 不 了 我 你 他 这/這 们/們 在 有 人 一 个/個 上 来/來
// 说/說 中 大 到 么/麼 没/沒 时/時 会/會 过/過 还/還 对/對 吗/嗎 就 要 也 好 知 道
// 看 那 里/裡 ， 。 ！ ？).
constexpr uint16_t kFrequentGbk[] = {
    0xb5c4, 0xcac7, 0xb2bb, 0xc1cb, 0xced2, 0xc4e3, 0xcbfb, 0xd5e2, 0xc3c7, 0xd4da, 0xd3d0, 0xc8cb, 0xd2bb, 0xb8f6,
    0xc9cf, 0xc0b4, 0xcbb5, 0xd6d0, 0xb4f3, 0xb5bd, 0xc3b4, 0xc3bb, 0xcab1, 0xbbe1, 0xb9fd, 0xbbb9, 0xb6d4, 0xc2f0,
    0xbecd, 0xd2aa, 0xd2b2, 0xbac3, 0xd6aa, 0xb5c0, 0xbfb4, 0xc4c7, 0xc0ef, 0xa3ac, 0xa1a3, 0xa3a1, 0xa3bf};
constexpr uint16_t kFrequentBig5[] = {
    0xaaba, 0xac4f, 0xa4a3, 0xa446, 0xa7da, 0xa741, 0xa54c, 0xb36f, 0xadcc, 0xa662, 0xa6b3, 0xa448, 0xa440, 0xadd3,
    0xa457, 0xa8d3, 0xbba1, 0xa4a4, 0xa46a, 0xa8ec, 0xbbf2, 0xa853, 0xaec9, 0xb77c, 0xb94c, 0xc1d9, 0xb9ef, 0xb6dc,
    0xb44e, 0xad6e, 0xa45d, 0xa66e, 0xaabe, 0xb944, 0xacdd, 0xa8ba, 0xb8cc, 0xa141, 0xa143, 0xa149, 0xa148};

template <size_t N>
bool frequent(const uint16_t (&list)[N], Byte lead, Byte trail) {
  const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
  return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// Reads `s` as GB18030: whether every character is whole, and how many of
// the frequent ones it holds.
bool readGb18030(std::string_view s, size_t& hits) {
  hits = 0;
  for (size_t i = 0; i < s.size();) {
    const Byte c = static_cast<Byte>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (!text::isGbkLead(c)) return false;
    if (i + 1 >= s.size()) return true;  // cut off
    if (text::isAsciiDigit(s[i + 1])) {  // four bytes
      if (i + 3 >= s.size()) return true;
      if (!text::startsGb18030Quad(s, i)) return false;
      i += 4;
      continue;
    }
    if (!text::startsGbkPair(s, i)) return false;
    if (frequent(kFrequentGbk, c, static_cast<Byte>(s[i + 1]))) ++hits;
    i += 2;
  }
  return true;
}

// The same for Big5 (with the extensions' lead bytes 0x81-0xA0).
bool readBig5(std::string_view s, size_t& hits) {
  hits = 0;
  for (size_t i = 0; i < s.size();) {
    const Byte c = static_cast<Byte>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c == 0x80 || c == 0xFF) return false;
    if (i + 1 >= s.size()) return true;
    const Byte t = static_cast<Byte>(s[i + 1]);
    if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE))) return false;
    if (frequent(kFrequentBig5, c, t)) ++hits;
    i += 2;
  }
  return true;
}

}  // namespace

TextEncoding detectTextEncoding(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::utf8;
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::utf16le;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::utf16be;
  if (isUtf8(bytes)) return TextEncoding::utf8;
  size_t gbHits = 0, big5Hits = 0;
  const bool gb = readGb18030(bytes, gbHits), big5 = readBig5(bytes, big5Hits);
  if (gb && big5) return big5Hits > gbHits ? TextEncoding::big5 : TextEncoding::gb18030;
  if (gb) return TextEncoding::gb18030;
  if (big5) return TextEncoding::big5;
  return TextEncoding::unknown;
}

std::string_view encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::utf8:
      return "UTF-8";
    case TextEncoding::utf16le:
    case TextEncoding::utf16be:
      return "UTF-16";
    case TextEncoding::gb18030:
      return "GBK/GB18030";
    case TextEncoding::big5:
      return "Big5";
    case TextEncoding::unknown:
      break;
  }
  return "an unknown encoding";
}

std::string_view subCharencName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::gb18030:
      return "GB18030";
    case TextEncoding::big5:
      return "BIG5";
    default:
      return "";
  }
}

std::string toUtf8(std::string_view bytes, TextEncoding encoding, bool& ok) {
  ok = true;
  switch (encoding) {
    case TextEncoding::utf8:
      if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
      return std::string(bytes);
    case TextEncoding::utf16le:
    case TextEncoding::utf16be:
      return text::utf16ToUtf8(bytes.substr(2), encoding == TextEncoding::utf16be);
    case TextEncoding::gb18030:
      return platform::gbkToUtf8(bytes);
    default:
      ok = false;
      return "";
  }
}

}  // namespace media
