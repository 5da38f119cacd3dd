#pragma once
// A run of the window's command: its batch text goes into a batch file of
// the run's own, which the command interpreter runs in a console of its own.
// Starting one gives a handle that says whether the run still goes and how
// it ended, and reports its end once, on a thread of its own.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a run ended, as far as the system followed it.
struct ConsoleRunEnd {
  // The interpreter's exit code (the batch file's last error level), or the
  // signal that ended it when `killed`; nullopt where the run's end was seen
  // but not how it ended (Linux: a terminal emulator may hand the run to a
  // server of its own, so only the batch file's lock tells when it ends).
  std::optional<int> exitCode;
  bool killed = false;
  // The run showed in a console that a person could read (and that may have
  // closed by itself); false when its output was gathered or went to this
  // program's own output.
  bool inConsole = false;
  // Linux, on a display without a terminal emulator: the run had no console,
  // its output was gathered, and these are its last lines that hold more
  // than blanks (UTF-8, joined with '\n').
  std::optional<std::string> lastLines;
};

class ConsoleRun {
 public:
  // Called once when the run has ended, on a thread of the run's own (never
  // the caller's), unless the handle is gone by then.
  using EndReport = std::function<void(const ConsoleRunEnd&)>;

  enum class Failure {
    none,
    busy,        // the one batch file is held by a run that still goes (Linux)
    notWritten,  // no batch file could be had or written: nothing started
    notStarted,  // the file was written, the interpreter did not start
  };

  struct Started {
    std::unique_ptr<ConsoleRun> run;  // set when the run started
    Failure failure = Failure::none;
    std::string path;    // the run's batch file; the one that could not be written, or empty
    std::string reason;  // when not started: why (GBK)
  };

  // Whether a run started now shows in a console of its own that a person
  // can read: always on Windows; on Linux when a display is set and a
  // terminal emulator is found (posix/terminal.h).
  static bool showsConsole();

  // Whether a run could start now: false while the one batch file that every
  // run shares is still held (Linux); true where each run has a file of its
  // own (Windows). User-interface thread.
  static bool canStart();

  // Runs `bytes` (GBK batch lines) through the command interpreter in a
  // console of its own, shown normally, without waiting for it. Nothing is
  // started when the file cannot be written.
  //
  // Windows: the file is FF.bat in the user's temporary directory while no
  // other run holds it, else FF2.bat, FF3.bat ... (at most 100 at once); a
  // file that a console of an earlier copy of the program still reads
  // counts as held. The run holds its file until its interpreter ends, then
  // removes it. The text is written in the console's code page; each run of
  // characters that code page cannot hold is written as a variable of the
  // interpreter's environment (batch_text_win32.h). The handle waits on the
  // process of cmd.exe, which gives the exit code.
  //
  // Linux: the batch interpreter (muxbrisk-batch) reads the whole file when
  // it starts, so one FF.bat serves every run, one run at a time; it stays
  // behind. The run shows in a terminal emulator when a display is set and
  // one is found (posix/terminal.h); the run has ended when the terminal has
  // ended and the interpreter's lock on the file is free. On a display
  // without a terminal emulator the run gets no console input, its output is
  // gathered and its end names its last lines. Without a display it runs on
  // this program's own output.
  //
  // With `shown` false the run shows in no console: Windows starts the
  // interpreter without a window (its batch text then must not wait for a
  // key), Linux gathers its output as on a display without a terminal.
  static Started start(std::string_view bytes, EndReport onEnd, bool shown = true);

  // Ends the run's processes, the interpreter and what it started (ffmpeg):
  // Linux sends them SIGTERM (SIGKILL to what is left a few seconds after
  // the interpreter has ended); Windows ends every process of the run's job.
  // Its end is then reported as usual, as ended by a signal (Linux) or with
  // the exit code 1 (Windows). Nothing happens once the run has ended. A run
  // shown in a terminal emulator is not reached this way (Linux).
  void stop();

  // The run goes on; its end is no longer reported. Waits for a report that
  // is being made to return.
  ~ConsoleRun();
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // Whether the run still goes; false once its end has been reported. Any
  // thread.
  bool running() const;
  // The exit code once the run has ended where the system follows it there.
  std::optional<int> exitCode() const;
  const std::string& batchFile() const { return batchFile_; }

  // What a run's handle and the thread that follows the run share.
  class Follow {
   public:
    explicit Follow(EndReport onEnd) : onEnd_(std::move(onEnd)) {}
    // The run has ended: the report is made, then the handle says so.
    void ended(const ConsoleRunEnd& end);
    void forget();
    bool running() const { return running_; }
    std::optional<int> exitCode() const;

   private:
    mutable std::mutex mutex_;
    EndReport onEnd_;
    std::atomic<bool> running_{true};
    std::optional<int> exitCode_;
  };

 private:
  ConsoleRun(std::shared_ptr<Follow> follow, std::string batchFile, std::function<void()> stopper = nullptr)
      : follow_(std::move(follow)), batchFile_(std::move(batchFile)), stopper_(std::move(stopper)) {}

  std::shared_ptr<Follow> follow_;
  std::string batchFile_;
  // Ends the run's processes unless they have been waited for already.
  std::function<void()> stopper_;
};

}  // namespace platform
