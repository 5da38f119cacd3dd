#include "platform/encoding.h"

#include <windows.h>

#include <optional>

#include "text/gb18030.h"
#include "text/gbk.h"

namespace platform {

namespace {

// GBK is code page 936. GB18030 (54936) would add the four-byte characters
// itself, but not every system has it (Wine does not), so gb18030.h adds them
// to 936 here.
constexpr UINT kGbk = 936;
constexpr wchar_t kReplacement = 0xFFFD;

void appendFromCodePage(UINT codePage, std::string_view in, std::wstring& out) {
  if (in.empty()) return;
  const int size = static_cast<int>(in.size());
  const int count = MultiByteToWideChar(codePage, 0, in.data(), size, nullptr, 0);
  if (count <= 0) return;
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(count));
  MultiByteToWideChar(codePage, 0, in.data(), size, out.data() + at, count);
}

void appendCodePoint(char32_t c, std::wstring& out) {
  if (c < 0x10000) {
    out += static_cast<wchar_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  }
}

// The GBK bytes of `wide` when code page 936 holds every character of it
// (no default character, no best-fit look-alike); nullopt otherwise.
std::optional<std::string> toGbkExactly(std::wstring_view wide) {
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int count =
      WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &usedDefault);
  if (count <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

std::wstring fromUtf8(std::string_view utf8) {
  std::wstring out;
  appendFromCodePage(CP_UTF8, utf8, out);
  return out;
}

}  // namespace

std::wstring gbkToWide(std::string_view gbk) {
  std::wstring out;
  size_t run = 0;  // start of the bytes that code page 936 converts
  size_t i = 0;
  while (i < gbk.size()) {
    const auto c = static_cast<unsigned char>(gbk[i]);
    if (c < 0x80) {
      ++i;
    } else if (c == text::kEuroByte) {
      // Code page 936's euro sign, read as such whatever the system's own
      // table says of 0x80.
      appendFromCodePage(kGbk, gbk.substr(run, i - run), out);
      out += static_cast<wchar_t>(text::kEuroSign);
      run = ++i;
    } else if (text::startsGb18030Quad(gbk, i)) {
      appendFromCodePage(kGbk, gbk.substr(run, i - run), out);
      appendCodePoint(text::gb18030::decodeFourByte(gbk, i), out);
      run = i += 4;
    } else if (text::startsGbkPair(gbk, i)) {
      i += 2;
    } else {
      appendFromCodePage(kGbk, gbk.substr(run, i - run), out);
      out += kReplacement;
      run = ++i;
    }
  }
  appendFromCodePage(kGbk, gbk.substr(run), out);
  return out;
}

std::string wideToGbk(std::wstring_view wide) {
  // The whole text at once unless it holds the euro sign, which is written
  // 0x80 whatever the system's own table says.
  if (wide.find(static_cast<wchar_t>(text::kEuroSign)) == std::wstring_view::npos)
    if (auto whole = toGbkExactly(wide)) return *whole;
  std::string out;
  for (size_t i = 0; i < wide.size();) {
    const size_t length = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                                  wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF
                              ? 2
                              : 1;
    const std::wstring_view one = wide.substr(i, length);
    i += length;
    if (one.size() == 1 && one[0] == static_cast<wchar_t>(text::kEuroSign)) {
      out += static_cast<char>(text::kEuroByte);
      continue;
    }
    if (auto bytes = toGbkExactly(one)) {
      out += *bytes;
      continue;
    }
    const char32_t codePoint =
        length == 2 ? 0x10000 + ((char32_t{one[0]} - 0xD800) << 10) + (one[1] - 0xDC00) : char32_t{one[0]};
    std::string four = text::gb18030::encodeFourByte(codePoint);
    out += four.empty() ? text::gb18030::encodeFourByte(kReplacement) : four;
  }
  return out;
}

std::string gbkToUtf8(std::string_view gbk) {
  const std::wstring wide = gbkToWide(gbk);
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string out(static_cast<size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

std::string utf8ToGbk(std::string_view utf8) { return wideToGbk(fromUtf8(utf8)); }

}  // namespace platform
