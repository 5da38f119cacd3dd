#include "platform/child_process.h"

#include <windows.h>

#include <mutex>
#include <thread>

#include "platform/encoding.h"
#include "platform/unique_handle_win32.h"

namespace platform {

namespace {

// The command line from which a Windows program splits argv back as it is.
std::wstring commandLine(const std::vector<std::string>& argv) {
  std::wstring line;
  for (const std::string& a : argv) {
    const std::wstring w = gbkToWide(a);
    if (!line.empty()) line += L' ';
    if (!w.empty() && w.find_first_of(L" \t\"") == std::wstring::npos) {
      line += w;
      continue;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : w) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
  }
  return line;
}

// Inheritable pipe ends exist only while this is held, so a child started
// from another thread inherits none of them.
std::mutex startLock;

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const std::function<void(std::string_view)>& onOutput,
                     const std::atomic<bool>* stop) {
  ChildResult result;
  if (argv.empty()) return result;
  std::wstring line = commandLine(argv);
  UniqueHandle outRead, outWrite, errRead, errWrite;
  PROCESS_INFORMATION started{};
  {
    std::lock_guard<std::mutex> hold(startLock);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(outRead.receive(), outWrite.receive(), &inherit, 0)) return result;
    if (!CreatePipe(errRead.receive(), errWrite.receive(), &inherit, 0)) return result;
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0);
    const UniqueHandle input(
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    result.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                                    &startup, &started) != 0;
    // The child holds its own copies of the writing ends: the reads below
    // end when it closes them.
    outWrite.close();
    errWrite.close();
  }
  if (!result.started) return result;
  const ProcessHandles process(started);
  // The reads below block until the program closes its pipes; a watcher ends
  // the program when the stop flag is set, which closes them.
  std::atomic<bool> ended{false};
  std::thread watcher;
  if (stop)
    watcher = std::thread([&] {
      while (!ended.load()) {
        if (stop->load()) {
          result.stopped = true;
          TerminateProcess(process.process.get(), 1);
          return;
        }
        if (WaitForSingleObject(process.process.get(), 100) == WAIT_OBJECT_0) return;
      }
    });
  std::thread errors([&] {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(errRead.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) result.errors.append(buffer, n);
  });
  char buffer[16384];
  DWORD n = 0;
  while (ReadFile(outRead.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) onOutput(std::string_view(buffer, n));
  errors.join();
  WaitForSingleObject(process.process.get(), INFINITE);
  ended = true;
  if (watcher.joinable()) watcher.join();
  DWORD code = 0;
  GetExitCodeProcess(process.process.get(), &code);
  result.exitCode = static_cast<int>(code);
  return result;
}

}  // namespace platform
