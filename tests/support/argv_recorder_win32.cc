// A stand-in for a Windows program: writes the arguments it receives, split
// from its command line by CommandLineToArgvW as ffmpeg splits its own, to
// the file named by MUXBRISK_ARGV_RECORD, one argument per line in UTF-8
// (the program's own name first). Beside it, in that name with ".exists"
// added, one line per argument: "1" when the argument names an existing file
// or folder, else "0". Each file appears whole, by a rename, the ".exists"
// one first.
//
// With MUXBRISK_ARGV_HOLD set, the program then waits until the file it
// names exists (at most 60 s) before it ends, so a test can keep a run going.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/unique_handle_win32.h"

namespace {

using platform::UniqueHandle;

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

bool writeWhole(const std::wstring& target, const std::string& text) {
  const std::wstring partial = target + L".part";
  UniqueHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  file.close();  // before the rename
  return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int main() {
  wchar_t target[MAX_PATH];
  if (!GetEnvironmentVariableW(L"MUXBRISK_ARGV_RECORD", target, MAX_PATH)) return 2;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::string text, exists;
  for (int i = 0; i < argc; ++i) {
    text += utf8(argv[i]) + "\n";
    exists += GetFileAttributesW(argv[i]) != INVALID_FILE_ATTRIBUTES ? "1\n" : "0\n";
  }
  if (!writeWhole(std::wstring(target) + L".exists", exists) || !writeWhole(target, text)) return 2;
  wchar_t hold[MAX_PATH];
  if (GetEnvironmentVariableW(L"MUXBRISK_ARGV_HOLD", hold, MAX_PATH)) {
    for (int i = 0; i < 600 && GetFileAttributesW(hold) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  }
  return 0;
}
