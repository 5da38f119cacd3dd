#pragma once
// The text encoding of a subtitle file. ffmpeg reads text subtitles (srt,
// ass, ssa) only as UTF-8; the most common Chinese subtitles are GBK
// (GB18030) or Big5, and some editors save UTF-16 with a byte order mark.
#include <string>
#include <string_view>

namespace media {

enum class TextEncoding {
  utf8,     // UTF-8 (with or without its mark) or plain ASCII
  utf16le,  // UTF-16 with the mark FF FE
  utf16be,  // UTF-16 with the mark FE FF
  gb18030,  // GBK / GB18030, simplified Chinese
  big5,     // Big5, traditional Chinese
  unknown,  // none of these: another 8-bit encoding, or not text
};

// Tells the encoding from the bytes: a byte order mark; valid UTF-8; else
// GB18030 or Big5, whichever the bytes form whole characters of and, when
// both do, whichever holds more of its language's most frequent characters.
// A character cut off at the end of `bytes` (a file read in part) is ignored.
TextEncoding detectTextEncoding(std::string_view bytes);

// As the check and a person name it: "GBK/GB18030", "Big5", "UTF-16".
std::string_view encodingName(TextEncoding encoding);

// The name ffmpeg's -sub_charenc (iconv) knows it by: "GB18030", "BIG5";
// empty for UTF-8, UTF-16 and unknown.
std::string_view subCharencName(TextEncoding encoding);

// The text as UTF-8, without a byte order mark, for UTF-8, UTF-16 and
// GB18030, converted by the program itself. Big5 and unknown give `ok`
// false: only ffmpeg (its iconv) converts Big5 here.
std::string toUtf8(std::string_view bytes, TextEncoding encoding, bool& ok);

}  // namespace media
