#include "media/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/encoding.h"
#include "text/gbk.h"
#include "text/utf8.h"

namespace media {

namespace {

using Byte = unsigned char;

Byte at(std::string_view s, size_t i) { return static_cast<Byte>(s[i]); }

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

// The most frequent characters of each language's subtitles, as two-byte
// codes of its encoding: simplified Chinese in GBK and traditional in Big5
// (的 是 不 了 我 你 他 这/這 们/們 在 有 人 一 个/個 上 来/來 说/說 中 大 到 么/麼
// 没/沒 时/時 会/會 过/過 还/還 对/對 吗/嗎 就 要 也 好 知 道 看 那 里/裡 ， 。 ！ ？
// 什 吧 呢 想 去 能 可 以 样/樣 下 出 现/現 为/為 得 着/著 给/給 让/讓 自 己 后/後 起 多
// 事 都 把 子 和 很 行 家), Korean syllables in EUC-KR (이 다 는 에 의 가 을 고 하
// 지 그 한 리 기 사 나 서 로 어 요 도 게 아 니 있 까 해 면 자 수 시 대 네 거 만 무 내
// 정 들 것 야 라 러 세 우 주 제 일 상 안 데 께 은 습 했 없 봐 왜 뭐 잘 좋 되 말 알 너
// 를 죠 예 겠 었 던 더 보 오 으 처 음 인 할 히).
constexpr uint16_t kFrequentGbk[] = {
    0xb5c4, 0xcac7, 0xb2bb, 0xc1cb, 0xced2, 0xc4e3, 0xcbfb, 0xd5e2, 0xc3c7, 0xd4da, 0xd3d0, 0xc8cb, 0xd2bb, 0xb8f6,
    0xc9cf, 0xc0b4, 0xcbb5, 0xd6d0, 0xb4f3, 0xb5bd, 0xc3b4, 0xc3bb, 0xcab1, 0xbbe1, 0xb9fd, 0xbbb9, 0xb6d4, 0xc2f0,
    0xbecd, 0xd2aa, 0xd2b2, 0xbac3, 0xd6aa, 0xb5c0, 0xbfb4, 0xc4c7, 0xc0ef, 0xa3ac, 0xa1a3, 0xa3a1, 0xa3bf, 0xcab2,
    0xb0c9, 0xc4d8, 0xcfeb, 0xc8a5, 0xc4dc, 0xbfc9, 0xd2d4, 0xd1f9, 0xcfc2, 0xb3f6, 0xcfd6, 0xceaa, 0xb5c3, 0xd7c5,
    0xb8f8, 0xc8c3, 0xd7d4, 0xbcba, 0xbaf3, 0xc6f0, 0xb6e0, 0xcac2, 0xb6bc, 0xb0d1, 0xd7d3, 0xbacd, 0xbadc, 0xd0d0,
    0xbcd2};
constexpr uint16_t kFrequentBig5[] = {
    0xaaba, 0xac4f, 0xa4a3, 0xa446, 0xa7da, 0xa741, 0xa54c, 0xb36f, 0xadcc, 0xa662, 0xa6b3, 0xa448, 0xa440, 0xadd3,
    0xa457, 0xa8d3, 0xbba1, 0xa4a4, 0xa46a, 0xa8ec, 0xbbf2, 0xa853, 0xaec9, 0xb77c, 0xb94c, 0xc1d9, 0xb9ef, 0xb6dc,
    0xb44e, 0xad6e, 0xa45d, 0xa66e, 0xaabe, 0xb944, 0xacdd, 0xa8ba, 0xb8cc, 0xa141, 0xa143, 0xa149, 0xa148, 0xa4b0,
    0xa761, 0xa94f, 0xb751, 0xa568, 0xafe0, 0xa569, 0xa548, 0xbccb, 0xa455, 0xa558, 0xb27b, 0xacb0, 0xb16f, 0xb5db,
    0xb5b9, 0xc5fd, 0xa6db, 0xa476, 0xabe1, 0xb05f, 0xa668, 0xa8c6, 0xb3a3, 0xa7e2, 0xa46c, 0xa94d, 0xabdc, 0xa6e6,
    0xae61};
constexpr uint16_t kFrequentEucKr[] = {
    0xc0cc, 0xb4d9, 0xb4c2, 0xbfa1, 0xc0c7, 0xb0a1, 0xc0bb, 0xb0ed, 0xc7cf, 0xc1f6, 0xb1d7, 0xc7d1, 0xb8ae,
    0xb1e2, 0xbbe7, 0xb3aa, 0xbcad, 0xb7ce, 0xbeee, 0xbfe4, 0xb5b5, 0xb0d4, 0xbec6, 0xb4cf, 0xc0d6, 0xb1ee,
    0xc7d8, 0xb8e9, 0xc0da, 0xbcf6, 0xbdc3, 0xb4eb, 0xb3d7, 0xb0c5, 0xb8b8, 0xb9ab, 0xb3bb, 0xc1a4, 0xb5e9,
    0xb0cd, 0xbedf, 0xb6f3, 0xb7af, 0xbcbc, 0xbfec, 0xc1d6, 0xc1a6, 0xc0cf, 0xbbf3, 0xbec8, 0xb5a5, 0xb2b2,
    0xc0ba, 0xbdc0, 0xc7df, 0xbef8, 0xbac1, 0xbfd6, 0xb9b9, 0xc0df, 0xc1c1, 0xb5c7, 0xb8bb, 0xbecb, 0xb3ca,
    0xb8a6, 0xc1d2, 0xbfb9, 0xb0da, 0xbefa, 0xb4f8, 0xb4f5, 0xbab8, 0xbfc0, 0xc0b8, 0xc3b3, 0xc0bd, 0xc0ce,
    0xc7d2, 0xc8f7};

template <size_t N>
bool frequent(const uint16_t (&list)[N], Byte lead, Byte trail) {
  const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
  return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// How the bytes read in one encoding: whether every character is whole, and
// the evidence for it: a frequent character of its language counts 1, a
// character of its everyday set (GB2312's first level, Big5's frequent
// block, JIS's first level, the Korean syllables) a little, any other none.
struct Reading {
  bool valid = true;
  size_t characters = 0;  // outside ASCII
  double evidence = 0;
  double score() const { return characters == 0 ? 0 : evidence / static_cast<double>(characters); }
};

constexpr double kEveryday = 0.15;

Reading readGb18030(std::string_view s) {
  Reading r;
  for (size_t i = 0; i < s.size();) {
    const Byte c = at(s, i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (!text::isGbkLead(c)) return Reading{.valid = false};
    if (i + 1 >= s.size()) break;  // cut off
    if (text::isAsciiDigit(s[i + 1])) {  // four bytes
      if (i + 3 >= s.size()) break;
      if (!text::startsGb18030Quad(s, i)) return Reading{.valid = false};
      ++r.characters;
      i += 4;
      continue;
    }
    if (!text::startsGbkPair(s, i)) return Reading{.valid = false};
    const Byte t = at(s, i + 1);
    ++r.characters;
    if (frequent(kFrequentGbk, c, t)) r.evidence += 1;
    else if (c >= 0xB0 && c <= 0xD7 && t >= 0xA1) r.evidence += kEveryday;
    i += 2;
  }
  return r;
}

// Big5 with the extensions' lead bytes 0x81-0xA0.
Reading readBig5(std::string_view s) {
  Reading r;
  for (size_t i = 0; i < s.size();) {
    const Byte c = at(s, i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c == 0x80 || c == 0xFF) return Reading{.valid = false};
    if (i + 1 >= s.size()) break;
    const Byte t = at(s, i + 1);
    if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE))) return Reading{.valid = false};
    ++r.characters;
    const unsigned code = c << 8 | t;
    if (frequent(kFrequentBig5, c, t)) r.evidence += 1;
    else if (code >= 0xA440 && code <= 0xC67E) r.evidence += kEveryday;
    i += 2;
  }
  return r;
}

// Shift-JIS as Windows' code page 932: kana and Japanese punctuation are the
// frequent characters (they make half of most Japanese text).
Reading readShiftJis(std::string_view s) {
  Reading r;
  for (size_t i = 0; i < s.size();) {
    const Byte c = at(s, i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xA1 && c <= 0xDF) {  // half-width katakana, seldom in subtitles
      ++r.characters;
      ++i;
      continue;
    }
    if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) return Reading{.valid = false};
    if (i + 1 >= s.size()) break;
    const Byte t = at(s, i + 1);
    if (!(t >= 0x40 && t <= 0xFC && t != 0x7F)) return Reading{.valid = false};
    ++r.characters;
    const unsigned code = c << 8 | t;
    const bool kana = (code >= 0x829F && code <= 0x82F1) || (code >= 0x8340 && code <= 0x8396);
    const bool punctuation = code == 0x8141 || code == 0x8142 || code == 0x8148 || code == 0x8149 ||
                             code == 0x8175 || code == 0x8176 || code == 0x815B;
    if (kana || punctuation) r.evidence += 1;
    else if (code >= 0x889F && code <= 0x9872) r.evidence += kEveryday;
    i += 2;
  }
  return r;
}

// EUC-KR as Windows' code page 949 (its added syllables have lead bytes
// 0x81-0xC6 and trail bytes below 0xA1).
Reading readEucKr(std::string_view s) {
  Reading r;
  for (size_t i = 0; i < s.size();) {
    const Byte c = at(s, i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c == 0x80 || c == 0xFF) return Reading{.valid = false};
    if (i + 1 >= s.size()) break;
    const Byte t = at(s, i + 1);
    const bool trail = t >= 0xA1 && t <= 0xFE;
    const bool added = c <= 0xC6 && ((t >= 0x41 && t <= 0x5A) || (t >= 0x61 && t <= 0x7A) || (t >= 0x81 && t <= 0xA0));
    if (!trail && !added) return Reading{.valid = false};
    ++r.characters;
    if (frequent(kFrequentEucKr, c, t)) r.evidence += 1;
    else if (trail && c >= 0xB0 && c <= 0xC8) r.evidence += kEveryday;
    i += 2;
  }
  return r;
}

bool isAsciiLetter(Byte c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter of Windows-1252 outside ASCII: À-ÿ but × and ÷, and Š Œ Ž š œ ž Ÿ.
bool isLatinLetter(Byte c) {
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

// Windows-1252: a letter outside ASCII counts when it stands in a word of
// ASCII letters (at most two together, as "Größe" and "naïve" have them);
// the punctuation of Western texts (€ … ‘ ’ “ ” – — « » ¡ ¿ °, the no-break
// space) counts beside ASCII. The long runs of bytes above 0x7F that every
// two-byte encoding makes count nothing.
Reading readWindows1252(std::string_view s) {
  Reading r;
  for (size_t i = 0; i < s.size();) {
    if (at(s, i) < 0x80) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < s.size() && at(s, end) >= 0x80) ++end;
    const bool before = i > 0, after = end < s.size();
    const bool inWord = (before && isAsciiLetter(at(s, i - 1))) || (after && isAsciiLetter(at(s, end)));
    for (size_t k = i; k < end; ++k) {
      const Byte c = at(s, k);
      if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return Reading{.valid = false};
      ++r.characters;
      if (end - i > 2) continue;
      const bool punctuation = c == 0x80 || c == 0x85 || (c >= 0x91 && c <= 0x94) || c == 0x96 || c == 0x97 ||
                               c == 0xA0 || c == 0xA1 || c == 0xAB || c == 0xBB || c == 0xBF || c == 0xB0;
      if ((isLatinLetter(c) && inWord) || (punctuation && end - i == 1)) r.evidence += 1;
    }
    i = end;
  }
  return r;
}

struct OldEncoding {
  TextEncoding encoding;
  Reading (*read)(std::string_view);
  const char* language;
};

// In the order a tie goes: the program's own users write GBK most.
constexpr OldEncoding kOldEncodings[] = {
    {TextEncoding::gb18030, readGb18030, "chi"},   {TextEncoding::big5, readBig5, "chi"},
    {TextEncoding::shiftJis, readShiftJis, "jpn"}, {TextEncoding::eucKr, readEucKr, "kor"},
    {TextEncoding::windows1252, readWindows1252, ""},
};

// The best evidence must be at least this share of a character on average,
// so that a few chance hits in a text of rare characters decide nothing.
constexpr double kLeastScore = 0.15;

// The next code point of `s` at `i` (valid UTF-8), stepping over it.
char32_t nextCode(std::string_view s, size_t& i) {
  const size_t n = std::max<size_t>(1, text::utf8SequenceLength(s, i));
  char32_t code = at(s, i);
  if (n > 1) code &= 0x7F >> n;
  for (size_t k = 1; k < n && i + k < s.size(); ++k) code = code << 6 | (at(s, i + k) & 0x3F);
  i += n;
  return code;
}

}  // namespace

std::string languageOfUtf8(std::string_view utf8) {
  size_t kana = 0, hangul = 0, han = 0, cyrillic = 0;
  for (size_t i = 0; i < utf8.size();) {
    const char32_t c = nextCode(utf8, i);
    if (c >= 0x3040 && c <= 0x30FF) ++kana;
    else if (c >= 0xAC00 && c <= 0xD7A3) ++hangul;
    else if (c >= 0x4E00 && c <= 0x9FFF) ++han;
    else if (c >= 0x0400 && c <= 0x04FF) ++cyrillic;
  }
  // Japanese writes kana between its Chinese characters; a few kana in a
  // Chinese text are quotations.
  if (kana > 0 && kana * 10 >= kana + han) return "jpn";
  if (hangul > 0 && hangul >= han) return "kor";
  if (han > 0) return "chi";
  if (cyrillic > 0) return "rus";
  return "";
}

TextDetection detectText(std::string_view bytes) {
  TextDetection d;
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
    d.encoding = bytes[0] == '\xFF' ? TextEncoding::utf16le : TextEncoding::utf16be;
    d.language = languageOfUtf8(text::utf16ToUtf8(bytes.substr(2), d.encoding == TextEncoding::utf16be));
    return d;
  }
  if (isUtf8(bytes)) {
    d.language = languageOfUtf8(bytes);
    return d;
  }
  struct Scored {
    const OldEncoding* old;
    double score;
  };
  std::vector<Scored> valid;
  for (const OldEncoding& e : kOldEncodings) {
    const Reading r = e.read(bytes);
    if (r.valid) valid.push_back({&e, r.score()});
  }
  std::stable_sort(valid.begin(), valid.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
  d.encoding = TextEncoding::unknown;
  d.confidence = 0;
  if (valid.empty()) return d;
  const double best = valid[0].score, next = valid.size() > 1 ? valid[1].score : 0;
  d.confidence = best > 0 ? static_cast<int>(100 * best / (best + next) + 0.5) : 0;
  if (best >= kLeastScore && d.confidence >= kConfidentAt) {
    d.encoding = valid[0].old->encoding;
    d.language = valid[0].old->language;
    return d;
  }
  for (const Scored& s : valid)
    if (d.candidates.size() < 3 && (s.score > 0 || best == 0)) d.candidates.push_back(s.old->encoding);
  return d;
}

TextEncoding detectTextEncoding(std::string_view bytes) { return detectText(bytes).encoding; }

bool readByFfmpeg(const TextDetection& text) {
  if (text.encoding == TextEncoding::utf16le || text.encoding == TextEncoding::utf16be) return text.ffmpegReadsIt;
  return text.encoding == TextEncoding::utf8;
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
    case TextEncoding::shiftJis:
      return "Shift-JIS";
    case TextEncoding::eucKr:
      return "EUC-KR";
    case TextEncoding::windows1252:
      return "Windows-1252";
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
    case TextEncoding::shiftJis:
      return "CP932";
    case TextEncoding::eucKr:
      return "CP949";
    case TextEncoding::windows1252:
      return "CP1252";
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
