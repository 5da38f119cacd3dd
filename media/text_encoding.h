#pragma once
// The text encoding of a subtitle file. ffmpeg reads text subtitles (srt,
// ass, ssa) as UTF-8, or as UTF-16 when the file starts with its byte order
// mark; any other encoding it reads only when told (-sub_charenc). Subtitles
// come in the encodings of their language's old systems: GBK (GB18030) or
// Big5 for Chinese, Shift-JIS for Japanese, EUC-KR for Korean, Windows-1252
// for the languages written in Latin letters.
#include <string>
#include <string_view>
#include <vector>

namespace media {

enum class TextEncoding {
  utf8,         // UTF-8 (with or without its mark) or plain ASCII
  utf16le,      // UTF-16 with the mark FF FE
  utf16be,      // UTF-16 with the mark FE FF
  gb18030,      // GBK / GB18030, simplified Chinese
  big5,         // Big5, traditional Chinese
  shiftJis,     // Shift-JIS (Windows' code page 932), Japanese
  eucKr,        // EUC-KR (Windows' code page 949), Korean
  windows1252,  // Windows-1252 (Latin-1), Western European languages
  unknown,      // none of these, or no telling which
};

// What the bytes of a text say of themselves.
struct TextDetection {
  // The encoding when it is known with confidence, else unknown.
  TextEncoding encoding = TextEncoding::utf8;
  // How sure, 0-100: 100 for a byte order mark or UTF-8 that is not plain
  // ASCII; for the old encodings, the share of the best one's evidence
  // against the next best's.
  int confidence = 100;
  // With unknown: the encodings the bytes read as, the likeliest first (at
  // most three); empty when they read as none.
  std::vector<TextEncoding> candidates;
  // The language its script says (ISO 639-2: "chi", "jpn", "kor"), or
  // empty when the script does not tell (Latin letters, plain ASCII).
  std::string language;
  // UTF-16 only: the ffmpeg at hand was seen to read this text right.
  bool ffmpegReadsIt = false;
};

// The share of evidence below which an old encoding is not taken.
inline constexpr int kConfidentAt = 67;

// Tells the encoding from the bytes: a byte order mark; valid UTF-8; else
// each old encoding the bytes form whole characters of, scored by how many
// of them are its language's frequent characters (for Windows-1252: accented
// letters standing inside words of ASCII letters). The best is taken when it
// scores at least twice the next. A character cut off at the end of `bytes`
// (a file read in part) is ignored.
TextDetection detectText(std::string_view bytes);

// detectText's encoding alone.
TextEncoding detectTextEncoding(std::string_view bytes);

// Whether ffmpeg reads the text subtitle as it is, untold: UTF-8, and
// UTF-16 where it was seen to.
bool readByFfmpeg(const TextDetection& text);

// As the check and a person name it: "GBK/GB18030", "Big5", "Shift-JIS".
std::string_view encodingName(TextEncoding encoding);

// The name ffmpeg's -sub_charenc (iconv) knows it by: "GB18030", "BIG5",
// "CP932"; empty for those ffmpeg reads untold and for unknown.
std::string_view subCharencName(TextEncoding encoding);

// The text as UTF-8, without a byte order mark, for UTF-8, UTF-16 and
// GB18030, converted by the program itself. The others give `ok` false:
// only ffmpeg (its iconv) converts them here.
std::string toUtf8(std::string_view bytes, TextEncoding encoding, bool& ok);

// The language a UTF-8 text's script says (as TextDetection::language).
std::string languageOfUtf8(std::string_view utf8);

}  // namespace media
