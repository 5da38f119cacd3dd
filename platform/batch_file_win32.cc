#include "platform/batch_file.h"

#include <windows.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "platform/batch_text_win32.h"
#include "platform/encoding.h"
#include "platform/user_temp_dir.h"
#include "text/cmd_quoting.h"
#include "text/gbk.h"

namespace platform {

std::string batchFileName(int n) { return n <= 1 ? "FF.bat" : "FF" + std::to_string(n) + ".bat"; }

std::optional<std::string> batchFilePath() {
  auto dir = userTempDirectory();
  if (!dir) return std::nullopt;
  return *dir + batchFileName(1);
}

bool writeBatchFile(const std::string& path, std::string_view bytes, std::string& reason) {
  return writePrivateFile(path, bytes, &reason);
}

std::string batchCommandLine(const std::string& path) {
  // /D: no AutoRun command of the registry runs before the file; /V:OFF:
  // '!' is an ordinary character whatever the registry says of delayed
  // expansion; /E:ON: the command extensions the files' lines rely on.
  const std::string interpreter = "cmd /D /V:OFF /E:ON /c";
  // cmd strips the first and the last quote of what follows /c when the
  // text holds more than two, so a doubled pair leaves the path quoted
  // whatever it contains.
  if (!text::cmd::wordNeedsQuotes(path)) return interpreter + path;
  return interpreter + "\"\"" + path + "\"\"";
}

std::optional<std::string> consoleBatchBytes(std::string_view gbk) {
  ConsoleBatchText text = consoleBatchText(gbk, GetOEMCP());
  if (!text.variables.empty()) return std::nullopt;
  return std::move(text.bytes);
}

namespace {

// The text as code page 936 reads it: like gbkToWide, except that a byte
// 0x80 that is no second byte of a pair is the euro sign, a character of its
// own there (a name with a euro sign arrives so from the system).
std::wstring cp936ToWide(std::string_view gbk) {
  std::wstring wide;
  size_t run = 0;  // start of the bytes not yet converted
  for (size_t i = 0; i < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[i]);
    if (b == 0x80) {
      wide += gbkToWide(gbk.substr(run, i - run));
      wide += L'\u20AC';
      run = ++i;
    } else if (text::isGbkLead(b) && i + 1 < gbk.size()) {
      const auto next = static_cast<unsigned char>(gbk[i + 1]);
      i += next >= 0x30 && next <= 0x39 ? 4 : 2;  // a four-byte GB18030 character, or a pair
    } else {
      ++i;
    }
  }
  if (run < gbk.size()) wide += gbkToWide(gbk.substr(run));
  return wide;
}

}  // namespace

ConsoleBatchText consoleBatchText(std::string_view gbk, unsigned codePage) {
  ConsoleBatchText out;
  const std::wstring wide = cp936ToWide(gbk);
  std::wstring pending;  // characters the code page cannot hold, in a row
  auto flush = [&] {
    if (pending.empty()) return;
    size_t i = 0;
    while (i < out.variables.size() && out.variables[i].second != pending) ++i;
    if (i == out.variables.size())
      out.variables.emplace_back(std::wstring(kBatchTextVariablePrefix) + std::to_wstring(i + 1), pending);
    out.bytes += "%" + wideToGbk(out.variables[i].first) + "%";
    pending.clear();
  };
  for (size_t i = 0; i < wide.size();) {
    // A surrogate pair is one character.
    const size_t length =
        wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000
            ? 2
            : 1;
    const wchar_t* c = wide.data() + i;
    i += length;
    if (length == 1 && *c < 0x80) {
      flush();
      out.bytes += static_cast<char>(*c);
      continue;
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    const bool utf8 = codePage == CP_UTF8;
    const int n = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, c, static_cast<int>(length), bytes,
                                      sizeof bytes, nullptr, utf8 ? nullptr : &usedDefault);
    if (n <= 0 || usedDefault) {
      pending.append(c, length);
      continue;
    }
    flush();
    out.bytes.append(bytes, static_cast<size_t>(n));
  }
  flush();
  return out;
}

}  // namespace platform
