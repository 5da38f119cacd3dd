#include "platform/child_process.h"

#include <windows.h>

#include <chrono>
#include <mutex>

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
                     const std::atomic<bool>* stop, std::chrono::milliseconds limit) {
  ChildResult result;
  if (argv.empty()) return result;
  std::wstring line = commandLine(argv);
  UniqueHandle outRead, outWrite, errRead, errWrite;
  PROCESS_INFORMATION started{};
  {
    std::lock_guard<std::mutex> hold(startLock);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(outRead.receive(), outWrite.receive(), &inherit, 65536)) return result;
    if (!CreatePipe(errRead.receive(), errWrite.receive(), &inherit, 65536)) return result;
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
    // The child holds its own copies of the writing ends.
    outWrite.close();
    errWrite.close();
  }
  if (!result.started) return result;
  const ProcessHandles process(started);
  // The pipes are read as they fill, without waiting on them, and the
  // program's end is watched in between: once it has ended, what it wrote
  // is in the pipes, and that is the end of the run. A process the program
  // started (or one Wine starts for it, such as its desktop) may still hold
  // a writing end, and would otherwise keep the run waiting as long as it
  // lives.
  char buffer[16384];
  bool outOpen = true, errOpen = true;
  auto drain = [&](HANDLE pipe, bool& open, bool isOutput) {
    bool any = false;
    // A few pieces at a time, so that a stop is seen however much it writes.
    for (int piece = 0; open && piece < 16; ++piece) {
      DWORD available = 0;
      if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
        open = false;  // every writing end is closed
        break;
      }
      if (available == 0) break;
      DWORD n = 0;
      if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr) || n == 0) {
        open = false;
        break;
      }
      any = true;
      if (isOutput)
        onOutput(std::string_view(buffer, n));
      else
        result.errors.append(buffer, n);
    }
    return any;
  };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  bool ended = false;
  for (;;) {
    const bool readOut = drain(outRead.get(), outOpen, true);
    const bool readErr = drain(errRead.get(), errOpen, false);
    if (ended) break;
    if (stop && stop->load() && !result.stopped && !result.timedOut) {
      result.stopped = true;
      TerminateProcess(process.process.get(), 1);
    }
    if (limit.count() > 0 && !result.stopped && !result.timedOut && Clock::now() - begun > limit) {
      result.timedOut = true;
      TerminateProcess(process.process.get(), 1);
    }
    // A short wait for the end while the pipes are quiet; none while they
    // have more.
    ended = WaitForSingleObject(process.process.get(), readOut || readErr ? 0 : 15) == WAIT_OBJECT_0;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.process.get(), &code);
  result.exitCode = static_cast<int>(code);
  return result;
}

}  // namespace platform
