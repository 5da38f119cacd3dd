// A stand-in for a Windows program: writes the arguments it receives, split
// from its command line by CommandLineToArgvW as ffmpeg splits its own, to
// the file named by MUXBRISK_ARGV_RECORD, one argument per line in UTF-8
// (the program's own name first). The file appears whole, by a rename.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string utf8(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

int main() {
  wchar_t target[MAX_PATH];
  if (!GetEnvironmentVariableW(L"MUXBRISK_ARGV_RECORD", target, MAX_PATH)) return 2;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::string text;
  for (int i = 0; i < argc; ++i) text += utf8(argv[i]) + "\n";
  const std::wstring partial = std::wstring(target) + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok || !MoveFileExW(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING)) return 2;
  return 0;
}
