#pragma once
// Conversions between the system's GBK texts and the operating system's own
// forms. They use GB18030, which agrees with GBK on every GBK character and
// can carry any other character too, so a name in any script survives the
// round trip UTF-8 (or UTF-16) -> GB18030 -> UTF-8. Linux converts with
// iconv; Windows with code page 936 plus the four-byte forms of gb18030.h.
// Both read code page 936's single byte 0x80 as the euro sign and write the
// euro sign as 0x80 (GB18030 itself has no 0x80).
//
// Bytes that do not form a character of the source encoding do not stop a
// conversion: each stands as the replacement character U+FFFD (in GB18030
// "\x84\x31\xA4\x37"). On Linux, where a file's name is bytes, a byte
// that is not UTF-8 is no such loss: utf8ToGbk gives it as the private-use
// character U+F700 + the byte, which gbkToUtf8 turns back into the byte, so
// any name survives the round trip (and gbkToUtf8 may then give bytes that
// are not UTF-8).
#include <string>
#include <string_view>

namespace platform {

std::string gbkToUtf8(std::string_view gbk);
std::string utf8ToGbk(std::string_view utf8);

// The wide forms are UTF-16 on Windows and UTF-32 on Linux (wchar_t).
std::wstring gbkToWide(std::string_view gbk);
std::string wideToGbk(std::wstring_view wide);

}  // namespace platform
