#pragma once
// The file of one download task: which file the task writes and under which
// name. Before the first request it looks for a partial file of the
// address to continue (or, with -c, a whole file to add to); the first
// answer then decides whether that file goes on, is already whole, or a new
// partial file is created under a free name. While the task runs it writes
// the record beside the partial file; at the end it settles the file: the
// final name when whole, else a last record.
//
// The steps before the transfer run on the first connection's thread, the
// record and the settling on the controller's; writeAt runs on every
// connection's thread, and the local path may be read from any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "downlib/resume_record.h"
#include "downlib/segments.h"
#include "downlib/task_param.h"
#include "downlib/transport.h"
#include "platform/output_file.h"

namespace dl {

// Where the file's steps report, on the connection that takes them.
class FileReporter {
 public:
  virtual ~FileReporter() = default;
  // A log line of the connection (GBK text).
  virtual void log(int level, std::string text) = 0;
  // Why the step failed (a cause of log_text.h).
  virtual void noteCause(int cause) = 0;
  // An event of the connection (task_param.h).
  virtual void event(int kind, int64_t value, int64_t value2 = 0) = 0;
  // The caller's answer to a taken name (kEventFileExists, asked and
  // answered on this thread): one of kFileExistsRename, kFileExistsGiveUp,
  // kFileExistsRenamedByCaller.
  virtual int askFileExists(int64_t existingSize, int64_t total) = 0;
};

class TaskFile {
 public:
  // `param` outlives this object; `urlPath` is the request target of the
  // task's address (the name at its end names a file in a folder).
  TaskFile(const TaskParam& param, std::string urlPath);
  ~TaskFile();
  TaskFile(const TaskFile&) = delete;
  TaskFile& operator=(const TaskFile&) = delete;

  // ---- Before the first request ----

  // A task asked to resume (or -c) looks for the partial file and record of
  // the name it expects, or, in a folder, any partial file of its address;
  // with -c, a whole file there without a partial file is added to instead,
  // unless its size cannot be trusted (another downloader's control file
  // beside it, holes, or the name of a partial file), when it is replaced by
  // a new download. Without either, it reports that it starts over.
  void lookForPartial(FileReporter& report);
  // What the first request asks for: from the first missing byte of the
  // record found, one piece; from the end of the file being added to; else
  // the first piece of a new download over several connections, or the
  // whole file.
  void askFor(FirstOpen& request) const;

  // What the first answer means for the file.
  enum class Verdict {
    startNew,         // a new partial file (createNew)
    continuePartial,  // the partial file goes on (openPartial)
    alreadyWhole,     // the file -c named is whole already: nothing to fetch
    askAgain,         // the answer's data does not start at 0: ask again from the start
    refused,          // the file stays as it is and the task fails (cause noted)
  };
  // Judges a successful first answer against the record or the file being
  // added to (a refused record is reported and forgotten; a file added to
  // becomes the partial file of the download here).
  Verdict judgeAnswer(const FirstOpen& answer, FileReporter& report);
  // After continuePartial: the record the download continues.
  const ResumeRecord& continued() const { return *record_; }

  // The segment table is planned before either of these, so that the record
  // never names an empty table.
  //
  // Creates the partial file of a new download of `total` bytes, its name
  // from the local path (in a folder: the server's name, else the address's)
  // or the next free one (after asking the caller); false when none is
  // found or the file cannot be created (cause noted).
  bool createNew(int64_t total, const FirstOpen& answer, FileReporter& report);
  // Opens the partial file of the record continued; false when it cannot.
  bool openPartial(const FirstOpen& answer, FileReporter& report);

  // ---- While the task runs ----

  // Writes bytes at `position` of the partial file; false when it is not
  // open or the write fails. Safe from several threads for ranges that do
  // not overlap.
  bool writeAt(int64_t position, std::string_view bytes);
  // Writes the record of `segments` (the bytes that reached the file)
  // beside the partial file, at most once a second unless `now`; nothing
  // before the partial file exists or after the file is settled.
  void saveRecord(const SegmentTable& segments, bool now);

  std::string localPath() const;
  // The file-exists event's answer: the caller's own name.
  void setLocalPath(std::string path);

  // ---- At the end ----

  // Closes the partial file (every connection has ended).
  void close() { output_.reset(); }
  // A whole file takes its final name (the next free one when that appeared
  // meanwhile) and its record goes; any other leaves the partial file and a
  // last record. A whole file whose digest is not the task's checksum is
  // removed with its record instead. Once; `log` takes the task's own
  // lines.
  using TaskLog = std::function<void(int level, std::string text)>;
  void settle(bool whole, const SegmentTable& segments, const TaskLog& log);
  // The file has its final name: complete.
  bool renamed() const;
  // settle found the whole file's digest other than the task's checksum
  // (the file is gone), or could not compute it (the file stays partial).
  enum class ChecksumVerdict { none, matched, mismatched, unread };
  ChecksumVerdict checksumVerdict() const { return checksumVerdict_; }

 private:
  // The final path the task expects before any answer: its local path, or
  // in a folder the name at the end of the address; empty when there is
  // none.
  std::string expectedPath() const;
  // A partial file at the expected path: the record to continue from when
  // it has a whole one of this address and the size it names, and the path
  // whose partial file may be replaced (a partial file of this address, or
  // one without a record).
  struct PartialLookup {
    std::optional<ResumeRecord> record;
    std::string replaceable;
    std::string path;  // the final path of the partial file found
  };
  // Looks at the expected path, then, in a folder, at every record there:
  // a partial file of this address continues whatever name it got.
  PartialLookup findPartial() const;
  PartialLookup partialAt(const std::string& path) const;
  // A whole file at the expected path without a partial file beside it,
  // which -c continues from its size: its size, or nullopt.
  std::optional<int64_t> adoptableSize(const std::string& path) const;
  // The server sends the file being added to from its end: it becomes the
  // partial file of the download, or, when the server's file has just its
  // size, is whole.
  Verdict adopt(const FirstOpen& answer, FileReporter& report);
  void refuseResume(ResumeRefusal why, FileReporter& report);
  // Whether the whole partial file has the task's checksum, said in the
  // log; sets checksumVerdict_.
  bool checksumMatches(const std::string& part, const TaskLog& log);
  // The size of the file, partial file or record that makes `path` a taken
  // name; nullopt when it is free. Only the final name counts at the
  // replaceable path.
  std::optional<int64_t> takenSize(const std::string& path) const;
  // The name a new partial file takes for `path`: itself, the caller's
  // replacement, or the next free automatic name; nullopt to give up.
  std::optional<std::string> resolveExistingFile(std::string path, int64_t total, FileReporter& report);

  const TaskParam& param_;
  const std::string urlPath_;

  // What the first request continues (first connection's thread only).
  std::optional<ResumeRecord> record_;
  int64_t askedFrom_ = -1;     // the record's first missing byte
  std::string replaceable_;    // a partial file of this address, replaced when starting over
  std::string adopting_;       // a whole file that -c adds to
  int64_t adoptedSize_ = 0;
  std::string resumePath_;     // the final path of the partial file being continued
  // A file -c named that cannot be continued from its size: downloaded
  // anew, and replaced by the new file.
  std::string startingOver_;

  std::unique_ptr<platform::OutputFile> output_;  // set before other connections start

  mutable std::mutex mutex_;
  std::string localPath_;  // the partial file once it exists; the final name once complete
  std::string finalPath_;  // the name the partial file takes when complete; empty before
  std::string validator_;  // the server's, in the record's form
  int64_t total_ = -1;     // the file's size once the partial file exists
  bool renamed_ = false;   // the whole file has its final name

  // Controller thread.
  bool settled_ = false;  // the partial file is renamed or has its last record
  ChecksumVerdict checksumVerdict_ = ChecksumVerdict::none;
  // The last record's time; the first is written a second after the task
  // began, so that a download that ends sooner writes none.
  std::chrono::steady_clock::time_point recordSaved_ = std::chrono::steady_clock::now();
};

}  // namespace dl
