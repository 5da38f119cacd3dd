// Windows: each run has a batch file of its own, held while its console
// runs it; the handle waits on the process of cmd.exe, which gives the run's
// exit code.
#include "platform/console_run.h"

#include <windows.h>

#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/batch_file.h"
#include "platform/batch_text_win32.h"
#include "platform/encoding.h"
#include "platform/interpreter_win32.h"
#include "platform/unique_handle_win32.h"
#include "platform/user_temp_dir.h"

namespace platform {

namespace {

// A run's claim on a batch file, seen by every copy of the program in the
// user's session: a named mutex object exists while a run holds the file.
// The system drops it with the last handle, also when a program ends
// unexpectedly. The name is a hash of the path, as object names take no "\".
UniqueHandle claimBatchFile(const std::wstring& path) {
  uint64_t hash = 14695981039346656037ull;
  for (wchar_t c : path) {
    const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    hash = (hash ^ static_cast<uint64_t>(lower)) * 1099511628211ull;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\muxbrisk-batch-%016llx", static_cast<unsigned long long>(hash));
  UniqueHandle claim(CreateMutexW(nullptr, FALSE, name));
  if (claim && GetLastError() == ERROR_ALREADY_EXISTS) return UniqueHandle();
  return claim;
}

// Whether a console still reads the file: cmd keeps its batch file open
// while it runs (Wine does all along), so it cannot be opened alone.
bool readByAConsole(const std::wstring& path) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return !file && GetLastError() == ERROR_SHARING_VIOLATION;
}

// Runs at once, each with a batch file of its own.
constexpr int kMostRuns = 100;

// The job object that holds a run's interpreter and whatever it starts, so
// that a stop ends them all; used only until the run's end has been seen.
struct RunJob {
  explicit RunJob(HANDLE job) : job(job) {}
  UniqueHandle job;
  std::mutex mutex;
  bool ended = false;

  void stop() {
    std::lock_guard lock(mutex);
    if (!ended) TerminateJobObject(job.get(), 1);
  }
};

}  // namespace

bool ConsoleRun::showsConsole() { return true; }

bool ConsoleRun::canStart() { return true; }

ConsoleRun::Started ConsoleRun::start(std::string_view bytes, EndReport onEnd, bool shown) {
  Started run;
  run.failure = Failure::notWritten;
  const auto dir = userTempDirectory();
  if (!dir) {
    run.reason = kNoPrivateTempDirectory;
    return run;
  }
  UniqueHandle claim;
  for (int n = 1; n <= kMostRuns && !claim; ++n) {
    run.path = *dir + batchFileName(n);
    const std::wstring wide = gbkToWide(run.path);
    claim = claimBatchFile(wide);
    if (claim && readByAConsole(wide)) claim.close();
  }
  if (!claim) {
    run.path.clear();
    run.reason = "已有 " + std::to_string(kMostRuns) + " 个命令正在运行";
    return run;
  }
  const ConsoleBatchText text = consoleBatchText(bytes, GetOEMCP());
  if (!writeBatchFile(run.path, text.bytes, run.reason)) return run;
  run.failure = Failure::notStarted;
  wchar_t system[MAX_PATH];
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  const std::wstring interpreter = std::wstring(system, n < MAX_PATH ? n : 0) + L"\\cmd.exe";
  std::wstring commandLine = gbkToWide(batchCommandLine(run.path));
  // cmd runs in the program's own folder, never finding a program in the
  // folder of the last file the user picked.
  const std::wstring folder = programFolder();
  std::vector<wchar_t> environment = interpreterEnvironment(folder, text.variables, kBatchTextVariablePrefix);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = shown ? SW_SHOWNORMAL : SW_HIDE;
  // Started suspended, so that it is in its job before it can start ffmpeg.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED | (shown ? 0 : CREATE_NO_WINDOW);
  PROCESS_INFORMATION info{};
  if (n == 0 || n >= MAX_PATH ||
      !CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags,
                      environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    run.reason = "cmd.exe";
    DeleteFileW(gbkToWide(run.path).c_str());
    return run;
  }
  ProcessHandles started(info);
  // Without a job (the system refused one) the run goes on, but cannot be
  // stopped whole.
  auto job = std::make_shared<RunJob>(CreateJobObjectW(nullptr, nullptr));
  if (!job->job || !AssignProcessToJobObject(job->job.get(), started.process.get())) job.reset();
  ResumeThread(started.thread.get());
  started.thread.close();
  // The interpreter holds the claim too, so that it outlives this program
  // when the program ends first: no later run takes a file a console reads.
  // That copy is the interpreter's own, closed by its end.
  HANDLE inInterpreter = nullptr;
  DuplicateHandle(GetCurrentProcess(), claim.get(), started.process.get(), &inInterpreter, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  WaitForInputIdle(started.process.get(), 1000);
  // The run's end frees its file (removed, then the claim dropped) and is
  // then reported with the interpreter's exit code.
  auto follow = std::make_shared<Follow>(std::move(onEnd));
  std::thread([follow, job, process = std::move(started.process), claim = std::move(claim),
               file = gbkToWide(run.path)]() mutable {
    WaitForSingleObject(process.get(), INFINITE);
    if (job) {
      std::lock_guard lock(job->mutex);
      job->ended = true;
    }
    ConsoleRunEnd end;
    end.inConsole = true;
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code)) end.exitCode = static_cast<int>(code);
    process.close();
    DeleteFileW(file.c_str());
    claim.close();
    // A deleted file goes once its last handle closes; the interpreter's
    // copy of the claim may close a moment after its process ended (so
    // under Wine, or with a scanner holding the file). The end is reported
    // once the name is free, or after a second at most (a file waiting for
    // its last handle reads as access denied, not as missing).
    const auto nameFree = [&file] {
      if (GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    };
    for (int i = 0; i < 50 && !nameFree(); ++i) Sleep(20);
    follow->ended(end);
  }).detach();
  run.failure = Failure::none;
  run.reason.clear();
  std::function<void()> stopper;
  if (job) stopper = [job] { job->stop(); };
  run.run.reset(new ConsoleRun(std::move(follow), run.path, std::move(stopper)));
  return run;
}

}  // namespace platform
