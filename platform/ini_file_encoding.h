#pragma once
// The forms a configuration file may be stored in. The program writes GBK,
// but an editor may save the file as UTF-8 or UTF-16 with a byte-order mark;
// such a file is read as the GBK text it carries and written back in its own
// form, as the Windows profile functions do.
#include <string>
#include <string_view>

namespace platform {

enum class IniFileEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

struct IniFileText {
  IniFileEncoding encoding;
  std::string gbk;  // without the byte-order mark
};

// A file without a byte-order mark is GBK and is taken byte for byte.
IniFileText decodeIniFile(std::string_view bytes);

// The file's bytes in `encoding`, byte-order mark first.
std::string encodeIniFile(IniFileEncoding encoding, std::string_view gbk);

}  // namespace platform
