// A stand-in for a Windows program: writes the arguments it receives, split
// from its command line by CommandLineToArgvW as ffmpeg splits its own, to
// the file named by MUXBRISK_ARGV_RECORD, one argument per line in UTF-8
// (the program's own name first). Beside it, in that name with ".exists"
// added, one line per argument: "1" when the argument names an existing file
// or folder, else "0". Each file appears whole, by a rename, the ".exists"
// one first. Started as ffprobe.exe it records beside, in that name with
// ".ffprobe" added, so that a run's ffprobe never covers its ffmpeg's record.
//
// With MUXBRISK_ARGV_HOLD set, the program then waits until the file it
// names exists (at most 60 s) before it ends, so a test can keep a run going.
//
// With MUXBRISK_ARGV_MAKE set to a number, it acts as ffmpeg does: writes
// "made" into the file its last argument names, writes a line into the log
// that FFREPORT names ("file='PATH':level=N"), and ends with that number as
// its exit code. Beside the record, in its name with ".ffreport" added, it
// puts the FFREPORT value it received (UTF-8).
#include <windows.h>
#include <shellapi.h>

#include <cwchar>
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
  std::wstring record = target;
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const wchar_t* base = wcsrchr(self, L'\\');
  if (_wcsicmp(base ? base + 1 : self, L"ffprobe.exe") == 0) record += L".ffprobe";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::string text, exists;
  for (int i = 0; i < argc; ++i) {
    text += utf8(argv[i]) + "\n";
    exists += GetFileAttributesW(argv[i]) != INVALID_FILE_ATTRIBUTES ? "1\n" : "0\n";
  }
  if (!writeWhole(record + L".exists", exists) || !writeWhole(record, text)) return 2;
  wchar_t make[16];
  if (GetEnvironmentVariableW(L"MUXBRISK_ARGV_MAKE", make, 16)) {
    const int code = _wtoi(make);
    wchar_t report[2 * MAX_PATH] = L"";
    GetEnvironmentVariableW(L"FFREPORT", report, 2 * MAX_PATH);
    std::wstring value = report;
    if (!writeWhole(record + L".ffreport", utf8(report))) return 2;
    const std::wstring head = L"file='", tail = L"':level=";
    const size_t end = value.find(tail);
    if (value.rfind(head, 0) == 0 && end != std::wstring::npos) {
      const std::wstring log = value.substr(head.size(), end - head.size());
      if (!writeWhole(log, "stand-in ffmpeg: exit " + std::to_string(code) + "\r\n")) return 2;
    }
    if (argc > 1 && !writeWhole(argv[argc - 1], "made")) return 2;
    return code;
  }
  wchar_t hold[MAX_PATH];
  if (GetEnvironmentVariableW(L"MUXBRISK_ARGV_HOLD", hold, MAX_PATH)) {
    for (int i = 0; i < 600 && GetFileAttributesW(hold) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  }
  return 0;
}
