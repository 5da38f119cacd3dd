#include "downlib/task_file.h"

#include <algorithm>
#include <filesystem>

#include "downlib/log_text.h"
#include "downlib/naming.h"
#include "downlib/settings.h"
#include "downlib/url.h"
#include "platform/files.h"
#include "platform/fs_path.h"
#include "text/ascii.h"

namespace dl {

namespace {

// The most folder entries looked at for a partial file of the address.
constexpr int kMaxRecordsLooked = 100000;

}  // namespace

TaskFile::TaskFile(const TaskParam& param, std::string urlPath)
    : param_(param), urlPath_(std::move(urlPath)), localPath_(param.localPath) {}

TaskFile::~TaskFile() = default;

// ---- Before the first request ----------------------------------------------

void TaskFile::lookForPartial(FileReporter& report) {
  if (!param_.resume && !param_.continueFound) return;
  const PartialLookup found = findPartial();
  record_ = found.record;
  resumePath_ = found.path;
  // Without -c only a partial file with its record is taken.
  if (param_.resume || record_) replaceable_ = found.replaceable;
  askedFrom_ = record_ ? firstMissingPosition(*record_) : -1;
  if (record_ || !param_.resume) return;
  if (!found.replaceable.empty()) {
    refuseResume(ResumeRefusal::partialWithoutRecord, report);
    return;
  }
  const std::string path = expectedPath();
  const std::optional<int64_t> size = adoptableSize(path);
  if (!size) {
    refuseResume(ResumeRefusal::noRecord, report);
    return;
  }
  // A file is continued from its size only when that size is what it
  // holds: not another downloader's file, which has its full size from the
  // start, nor one with holes, nor a partial file of this program whose
  // record is gone (made at its full size too). Such a file is downloaded
  // anew, and the new one takes its name.
  std::optional<ResumeRefusal> refusal;
  if (platform::existingFileSize(otherProgramControlPath(path))) {
    refusal = ResumeRefusal::otherProgram;
  } else if (platform::hasHoles(path)) {
    refusal = ResumeRefusal::holes;
  } else if (path.ends_with(partialPath(""))) {
    refusal = ResumeRefusal::partialWithoutRecord;
  }
  if (refusal) {
    refuseResume(*refusal, report);
    startingOver_ = path;
    return;
  }
  adopting_ = path;
  adoptedSize_ = *size;
}

void TaskFile::askFor(FirstOpen& request) const {
  if (record_) {
    request.resumeFrom = askedFrom_;
    // One piece, as the connection would ask for it, and not past where
    // the file has bytes again.
    const int64_t piece = pieceSize(segmentsOfRecord(*record_), param_.connectionCount, kMinimumPiece);
    request.pieceEnd = std::min(firstMissingEnd(*record_), askedFrom_ + piece);
    request.resumeTotal = record_->total;
    request.resumeValidator = record_->validator;
  } else if (!adopting_.empty()) {
    // Any version of the file: a file without a record names none.
    request.resumeFrom = adoptedSize_;
  } else if (param_.connectionCount > 1) {
    // A new download over several connections: the others take what
    // follows the first piece.
    request.pieceEnd = kFirstPiece;
  }
}

TaskFile::Verdict TaskFile::judgeAnswer(const FirstOpen& answer, FileReporter& report) {
  if (!adopting_.empty()) {
    if (answer.dataFrom == adoptedSize_ && answer.totalSize >= adoptedSize_) return adopt(answer, report);
    // The file stays as it is: the server cannot add to it.
    const bool smaller = answer.totalSize >= 0 && answer.totalSize < adoptedSize_;
    report.log(3, smaller ? "本地文件比服务器上的文件大, 不能续传" : "服务器不能从文件的末尾继续, 文件保持原样");
    report.noteCause(smaller ? kCauseFileChanged : kCauseNoResume);
    return Verdict::refused;
  }
  if (record_) {
    const std::optional<ResumeRefusal> refusal =
        judgeResume(*record_, askedFrom_, answer.totalSize, answer.validator, answer.dataFrom);
    if (!refusal) return Verdict::continuePartial;
    refuseResume(*refusal, report);
    record_.reset();
    // Data from elsewhere than the start cannot begin a new file.
    if (answer.dataFrom != 0) return Verdict::askAgain;
  }
  return Verdict::startNew;
}

std::string TaskFile::expectedPath() const {
  const std::string& path = param_.localPath;
  if (!isDirectoryPath(path)) return path;
  const std::optional<std::string> name = nameFromTarget(urlPath_);
  return name ? path + *name : std::string();
}

TaskFile::PartialLookup TaskFile::findPartial() const {
  const std::string path = expectedPath();
  if (!path.empty()) {
    PartialLookup found = partialAt(path);
    if (found.record || !found.replaceable.empty()) return found;
  }
  if (!isDirectoryPath(param_.localPath)) return {};
  // The records of the folder: a partial file of this address may have
  // taken another name (name(1).ext, the server's Content-Disposition name).
  const std::string suffix = resumeRecordPath("");
  for (const std::string& name : platform::namesEndingWith(param_.localPath, suffix, kMaxRecordsLooked)) {
    PartialLookup found = partialAt(param_.localPath + name.substr(0, name.size() - suffix.size()));
    if (found.record) return found;
  }
  return {};
}

TaskFile::PartialLookup TaskFile::partialAt(const std::string& path) const {
  PartialLookup found;
  if (path.empty() || !platform::existingFileSize(partialPath(path))) return found;
  // A partial file that someone else may have put there or changed
  // (another user's, in a shared folder) is no download of this user's: it
  // is left alone and another name taken. Such a record is not read, and
  // this user's partial file beside it starts over.
  const std::string recordPath = resumeRecordPath(path);
  if (!platform::isOwnPrivateFile(partialPath(path))) return found;
  const std::optional<std::string> text =
      platform::isOwnPrivateFile(recordPath) ? platform::readFile(recordPath) : std::nullopt;
  std::optional<ResumeRecord> record = text ? parseResumeRecord(*text) : std::nullopt;
  // A partial file with a record of another address is another download's.
  // Records keep no login, though one written before may.
  if (record && addressWithoutLogin(record->url) != addressWithoutLogin(param_.url)) return found;
  found.replaceable = path;
  found.path = path;
  if (record && platform::existingFileSize(partialPath(path)) == record->total) found.record = std::move(record);
  return found;
}

std::optional<int64_t> TaskFile::adoptableSize(const std::string& path) const {
  if (path.empty() || platform::existingFileSize(partialPath(path)) || platform::existingFileSize(resumeRecordPath(path)))
    return std::nullopt;
  // Only the user's own file, as for a partial file.
  const std::optional<int64_t> size = platform::existingFileSize(path);
  if (!size || *size <= 0 || !platform::isOwnPrivateFile(path)) return std::nullopt;
  return size;
}

TaskFile::Verdict TaskFile::adopt(const FirstOpen& answer, FileReporter& report) {
  const std::string& path = adopting_;
  const int64_t size = adoptedSize_;
  if (answer.totalSize == size) {
    report.log(0, format("文件已经完整, 不用下载: %s", path.c_str()));
    report.event(kEventAlreadyComplete, size);
    std::lock_guard<std::mutex> lock(mutex_);
    localPath_ = path;
    renamed_ = true;
    return Verdict::alreadyWhole;
  }
  // The file becomes the partial file of a download of the server's size
  // whose first bytes are there.
  std::string error;
  const std::string partial = partialPath(path);
  if (!platform::moveFile(path, partial, false, error)) {
    report.log(3, format("不能续传文件%s: %s", path.c_str(), error.c_str()));
    report.noteCause(kCauseCannotWriteFile);
    return Verdict::refused;
  }
  std::error_code resized;
  std::filesystem::resize_file(platform::fsPath(partial), static_cast<uintmax_t>(answer.totalSize), resized);
  if (resized) {
    std::filesystem::resize_file(platform::fsPath(partial), static_cast<uintmax_t>(size), resized);
    platform::moveFile(partial, path, false, error);
    report.log(3, format("不能续传文件%s", path.c_str()));
    report.noteCause(kCauseCannotWriteFile);
    return Verdict::refused;
  }
  ResumeRecord record;
  record.url = addressWithoutLogin(param_.url);
  record.total = answer.totalSize;
  record.validator = answer.validator;
  record.pieces = {{0, answer.totalSize, size}};
  record_ = std::move(record);
  resumePath_ = path;
  return Verdict::continuePartial;
}

void TaskFile::refuseResume(ResumeRefusal why, FileReporter& report) {
  report.log(3, format("不能续传, 重新下载: %s", std::string(resumeRefusalText(static_cast<int64_t>(why))).c_str()));
  report.event(kEventResumeRefused, static_cast<int64_t>(why));
}

// ---- Opening the file --------------------------------------------------------

bool TaskFile::openPartial(const FirstOpen& answer, FileReporter& report) {
  const std::string path = resumePath_;
  auto file = platform::OutputFile::openExisting(partialPath(path), record_->total);
  if (!file) {
    report.log(3, "打开未完成的文件错误");
    return false;
  }
  output_ = std::move(file);
  std::lock_guard<std::mutex> lock(mutex_);
  validator_ = answer.validator;
  localPath_ = partialPath(path);
  finalPath_ = path;
  total_ = record_->total;
  return true;
}

bool TaskFile::createNew(int64_t total, const FirstOpen& answer, FileReporter& report) {
  std::string path = localPath();
  if (isDirectoryPath(path)) {
    if (answer.fileName) {
      path += *answer.fileName;
    } else if (answer.targetName) {
      path += *answer.targetName;
    }
  }
  setLocalPath(path);
  const std::optional<std::string> chosen = resolveExistingFile(path, total, report);
  if (!chosen) return false;
  // Starting over: the partial file of this address that could not be
  // continued is replaced.
  if (*chosen == replaceable_) {
    platform::deleteFile(partialPath(replaceable_));
    platform::deleteFile(resumeRecordPath(replaceable_));
  }
  std::string reason;
  auto file = platform::OutputFile::create(partialPath(*chosen), total, false, &reason);
  if (!file) {
    report.log(3, format("创建文件%s错误: %s", partialPath(*chosen).c_str(), reason.c_str()));
    report.noteCause(kCauseCannotCreateFile);
    return false;
  }
  output_ = std::move(file);
  std::lock_guard<std::mutex> lock(mutex_);
  validator_ = answer.validator;
  localPath_ = partialPath(*chosen);
  finalPath_ = *chosen;
  total_ = total;
  return true;
}

std::optional<int64_t> TaskFile::takenSize(const std::string& path) const {
  if (const std::optional<int64_t> size = platform::existingFileSize(path)) return size;
  if (path == replaceable_) return std::nullopt;
  if (const std::optional<int64_t> size = platform::existingFileSize(partialPath(path))) return size;
  return platform::existingFileSize(resumeRecordPath(path));
}

std::optional<std::string> TaskFile::resolveExistingFile(std::string path, int64_t total, FileReporter& report) {
  if ((param_.replaceExisting && !isDirectoryPath(param_.localPath)) || path == startingOver_) {
    // The caller's own name is kept: the file there is replaced when the
    // download is complete. A partial file and record of that name start
    // over when they are the user's own; another's are left alone.
    for (const std::string& leftover : {partialPath(path), resumeRecordPath(path)}) {
      if (!platform::existingFileSize(leftover)) continue;
      if (!platform::isOwnPrivateFile(leftover) || !platform::deleteFile(leftover)) {
        report.log(3, format("不能替换未完成的文件%s", leftover.c_str()));
        report.noteCause(kCauseNameTaken);
        return std::nullopt;
      }
    }
    return path;
  }
  const std::optional<int64_t> existing = takenSize(path);
  if (!existing) return path;
  const int answer = report.askFileExists(*existing, total);
  if (answer == kFileExistsGiveUp) {
    report.log(0, "发现同名文件, 用户选择放弃下载");
    return std::nullopt;
  }
  if (answer == kFileExistsRenamedByCaller) {
    path = localPath();
    report.log(0, format("发现同名文件, 用户更名为%s", path.c_str()));
    return path;
  }
  if (answer != kFileExistsRename) return std::nullopt;
  for (int i = 0; i < kMaxAutoRenames; ++i) {
    const std::optional<std::string> next = nextAutomaticName(path);
    if (!next) {
      report.noteCause(kCauseNameTaken);
      return std::nullopt;
    }
    path = *next;
    if (!takenSize(path)) {
      report.log(0, format("发现同名文件, 系统自动更名为%s", path.c_str()));
      return path;
    }
  }
  report.log(3, "发现同名文件，超过系统自动更名次数");
  report.noteCause(kCauseNameTaken);
  return std::nullopt;
}

// ---- While the task runs -----------------------------------------------------

bool TaskFile::writeAt(int64_t position, std::string_view bytes) {
  return output_ && output_->writeAt(position, bytes);
}

std::string TaskFile::localPath() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return localPath_;
}

void TaskFile::setLocalPath(std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  localPath_ = std::move(path);
}

bool TaskFile::renamed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return renamed_;
}

void TaskFile::saveRecord(const SegmentTable& segments, bool now) {
  if (settled_ && !now) return;
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - recordSaved_ < std::chrono::seconds(1)) return;
  recordSaved_ = time;
  std::string path, validator;
  int64_t total;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finalPath_.empty() || total_ < 0) return;
    path = resumeRecordPath(finalPath_);
    validator = validator_;
    total = total_;
  }
  // The table was planned before the partial file got its name, so it is
  // never empty here.
  const std::string text = formatResumeRecord(recordOfSegments(param_.url, total, validator, segments.snapshot()));
  // Written whole beside it and renamed over it, so that a reader sees the
  // old record or the new one; created new and never through a link, as the
  // partial file is. A record that cannot be written costs only the chance
  // to continue.
  const std::string fresh = path + ".new";
  platform::deleteFile(fresh);
  // Only its owner may read it or write it.
  std::unique_ptr<platform::OutputFile> file =
      platform::OutputFile::create(fresh, static_cast<int64_t>(text.size()), true);
  bool written = file && file->writeAt(0, text);
  file.reset();
  std::string error;
  if (written) written = platform::moveFile(fresh, path, true, error);
  if (!written) platform::deleteFile(fresh);
}

// ---- At the end ----------------------------------------------------------------

bool TaskFile::checksumMatches(const std::string& part, const TaskLog& log) {
  const platform::DigestKind kind = *param_.checksumKind;
  const std::string name(platform::digestName(kind));
  std::string failure;
  const std::optional<std::string> digest = platform::fileDigest(part, kind, &failure);
  if (!digest) {
    log(3, format("不能计算文件的校验值: %s", failure.c_str()));
    checksumVerdict_ = ChecksumVerdict::unread;
    return false;
  }
  const std::string expected = text::lowerAscii(param_.checksumHex);
  if (*digest != expected) {
    log(3, format("文件的%s校验值不符, 文件已删除: 应为%s, 实为%s", name.c_str(), expected.c_str(), digest->c_str()));
    checksumVerdict_ = ChecksumVerdict::mismatched;
    return false;
  }
  log(0, format("文件的%s校验值相符: %s", name.c_str(), digest->c_str()));
  checksumVerdict_ = ChecksumVerdict::matched;
  return true;
}

void TaskFile::settle(bool whole, const SegmentTable& segments, const TaskLog& log) {
  if (settled_) return;
  std::string part, path;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finalPath_.empty()) return;
    part = localPath_;
    path = finalPath_;
  }
  settled_ = true;
  if (!whole) {
    saveRecord(segments, true);
    return;
  }
  if (param_.checksumKind && !checksumMatches(part, log)) {
    if (checksumVerdict_ == ChecksumVerdict::unread) {
      saveRecord(segments, true);
    } else {
      // Nothing of a wrong file stays: not under its final name, nor as a
      // partial file that a later run would take for good bytes.
      platform::deleteFile(part);
      platform::deleteFile(resumeRecordPath(path));
      std::lock_guard<std::mutex> lock(mutex_);
      localPath_ = path;
    }
    return;
  }
  // The final name may have appeared while the file was coming: it is
  // never replaced, the file takes the next free name instead.
  std::string target = path;
  for (int i = 0; i <= kMaxAutoRenames; ++i) {
    std::string error;
    // A name the caller chose to replace is replaced; any other is never.
    const bool replaced = target == path && (param_.replaceExisting || path == startingOver_);
    if (platform::moveFile(part, target, replaced, error)) {
      platform::deleteFile(resumeRecordPath(path));
      // The unfinished file that -c could not continue is replaced whole:
      // another downloader's control file of it would now describe bytes
      // that are gone.
      if (replaced && path == startingOver_) {
        const std::string control = otherProgramControlPath(path);
        if (platform::isOwnPrivateFile(control)) platform::deleteFile(control);
      }
      if (target != path) log(0, format("发现同名文件, 系统自动更名为%s", target.c_str()));
      std::lock_guard<std::mutex> lock(mutex_);
      localPath_ = target;
      renamed_ = true;
      return;
    }
    const std::optional<std::string> next =
        platform::existingFileSize(target) ? nextAutomaticName(target) : std::nullopt;
    if (!next) {
      log(3, format("文件下载完成, 但不能改名为%s: %s", target.c_str(), error.c_str()));
      break;
    }
    target = *next;
  }
  saveRecord(segments, true);
}

}  // namespace dl
