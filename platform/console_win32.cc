/*
 * Connects the program to a Windows console. Arguments are read as UTF-8 from the wide command
 * line. Text is written as UTF-16 to a real console, or as the UTF-8 bytes unchanged to a
 * redirected handle. Ctrl+C and Ctrl+Break reach two handler slots, set by onInterrupt and
 * onStopSignal, through one shared control handler registered on first use.
 */
#include "platform/console.h"

#include <windows.h>
#include <shellapi.h>

namespace platform {

namespace {

// Any stream other than out maps to standard error.
HANDLE handleOf(Stream stream) {
  return GetStdHandle(stream == Stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

std::wstring utf8ToUtf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call passes no buffer and only asks for the length; a count of zero or less gives an
  // empty string.
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(count > 0 ? count : 0), L'\0');
  if (count > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), count);
  return out;
}

std::string utf16ToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), count, nullptr, nullptr);
  return out;
}

// Read by onControl, which the system calls on a thread of its own.
void (*interruptHandler)() = nullptr;

void (*stopHandler)(StopSignal) = nullptr;

// Closing the console ends the process as soon as a handler returns, so only
// Ctrl+C and Ctrl+Break are asked to stop.
BOOL WINAPI onControl(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  if (interruptHandler) interruptHandler();
  if (stopHandler) stopHandler(StopSignal::interrupt);
  return TRUE;
}

// The one handler, registered once for both kinds of callers.
void watchControl() {
  // A function-local static registers onControl only on the first call, so setting both handlers
  // registers it once.
  static const bool registered = SetConsoleCtrlHandler(onControl, TRUE) != 0;
  (void)registered;
}

}  // namespace

// argc and argv go unused: the wide command line is split again, so each argument arrives as UTF-8
// whatever the code page.
std::vector<std::string> consoleArguments(int, char**) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return args;
  for (int i = 0; i < count; ++i) args.push_back(utf16ToUtf8(wide[i]));
  LocalFree(wide);
  return args;
}

bool isTerminal(Stream stream) {
  DWORD mode = 0;
  return GetConsoleMode(handleOf(stream), &mode) != 0;
}

int terminalColumns(Stream stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handleOf(stream), &info)) return 80;
  // srWindow bounds are inclusive, so Left 0 and Right 119 give 120 columns.
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

void writeConsole(Stream stream, std::string_view utf8) {
  HANDLE handle = handleOf(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  if (isTerminal(stream)) {
    const std::wstring wide = utf8ToUtf16(utf8);
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    return;
  }
  while (!utf8.empty()) {
    // A partial write loops on the rest; a failed or zero-byte write drops what remains instead of
    // looping forever.
    if (!WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &done, nullptr) || done == 0) return;
    utf8.remove_prefix(done);
  }
}

void attachParentConsole() {
  // Returns when there is no parent console to attach to.
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  // Handles that were redirected stay as they are; missing ones go to the
  // console now attached.
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE current = GetStdHandle(which);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) SetStdHandle(which, console);
  }
}

void onInterrupt(void (*handler)()) {
  interruptHandler = handler;
  watchControl();
}

void onStopSignal(void (*handler)(StopSignal)) {
  stopHandler = handler;
  watchControl();
}

}  // namespace platform
