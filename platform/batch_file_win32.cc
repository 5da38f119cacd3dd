#include "platform/batch_file.h"

#include <windows.h>

#include <cwchar>
#include <thread>
#include <vector>

#include "platform/batch_text_win32.h"
#include "platform/interpreter_win32.h"
#include "platform/encoding.h"
#include "platform/unique_handle_win32.h"
#include "platform/user_temp_dir.h"
#include "text/cmd_quoting.h"
#include "text/gbk.h"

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

}  // namespace

bool batchRunsShareOneFile() { return false; }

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
  // cmd strips the first and the last quote of what follows /c when the
  // text holds more than two, so a doubled pair leaves the path quoted
  // whatever it contains.
  if (!text::cmd::wordNeedsQuotes(path)) return "cmd /c" + path;
  return "cmd /c\"\"" + path + "\"\"";
}

BatchRun startBatchRun(std::string_view bytes) {
  BatchRun run;
  const auto dir = userTempDirectory();
  if (!dir) {
    run.reason = kNoPrivateTempDirectory;
    return run;
  }
  UniqueHandle claim;
  for (int n = 1; n <= kMostBatchRuns && !claim; ++n) {
    run.path = *dir + batchFileName(n);
    const std::wstring wide = gbkToWide(run.path);
    claim = claimBatchFile(wide);
    if (claim && readByAConsole(wide)) claim.close();
  }
  if (!claim) {
    run.path.clear();
    run.reason = "已有 " + std::to_string(kMostBatchRuns) + " 个命令正在运行";
    return run;
  }
  const ConsoleBatchText text = consoleBatchText(bytes, GetOEMCP());
  if (!writeBatchFile(run.path, text.bytes, run.reason)) return run;
  run.written = true;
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
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION info{};
  if (n == 0 || n >= MAX_PATH ||
      !CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
    run.reason = "cmd.exe";
    DeleteFileW(gbkToWide(run.path).c_str());
    return run;
  }
  ProcessHandles started(info);
  started.thread.close();
  // Watched for its end and, once ended, asked for its exit code.
  UniqueHandle watched;
  if (DuplicateHandle(GetCurrentProcess(), started.process.get(), GetCurrentProcess(), watched.receive(),
                      SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, 0))
    noteStartedProcess(batchCommandLine(run.path), std::move(watched));
  // The interpreter holds the claim too, so that it outlives this program
  // when the program ends first: no later run takes a file a console reads.
  // That copy is the interpreter's own, closed by its end.
  HANDLE inInterpreter = nullptr;
  DuplicateHandle(GetCurrentProcess(), claim.get(), started.process.get(), &inInterpreter, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  WaitForInputIdle(started.process.get(), 1000);
  // The run's end frees its file: removed, then the claim dropped.
  std::thread([process = std::move(started.process), claim = std::move(claim), file = gbkToWide(run.path)]() mutable {
    WaitForSingleObject(process.get(), INFINITE);
    process.close();
    DeleteFileW(file.c_str());
    claim.close();
  }).detach();
  run.started = true;
  return run;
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
