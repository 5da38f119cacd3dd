// The task's file on a real folder: what the first answer makes of what is
// there (a fresh file, a partial file continued, one started over, a taken
// name), and how the file is settled at the end.
#include "downlib/task_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/fs_path.h"
#include "platform/path.h"
#include "tests/support/engine_harness.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUrl = "http://127.0.0.1:1/files/movie.bin";
constexpr int64_t kTotal = 100000;
constexpr const char* kEtag = "etag:\"v1\"";

// What the file's steps reported, as a connection would pass it on.
class RecordingReporter : public FileReporter {
 public:
  void log(int level, std::string text) override { lines.push_back({level, std::move(text)}); }
  void noteCause(int c) override { cause = c; }
  void event(int kind, int64_t value, int64_t) override { events.push_back({kind, value}); }
  int askFileExists(int64_t existingSize, int64_t) override {
    askedWithSize = existingSize;
    return fileExistsAnswer;
  }

  struct Line {
    int level;
    std::string text;
  };
  struct Event {
    int kind;
    int64_t value;
  };
  std::vector<Line> lines;
  std::vector<Event> events;
  int cause = 0;
  int fileExistsAnswer = kFileExistsRename;
  int64_t askedWithSize = -1;
};

// What lies in the folder before the task starts.
enum class Before {
  nothing,
  partialWithRecord,  // movie.bin.part of kTotal bytes; its record: all but 30000-49999, ETag v1
  wholeFile,          // movie.bin of kTotal bytes (taken name)
};

struct FileCase {
  const char* name;
  Before before;
  bool resume;
  // The first answer.
  std::string validator;
  int64_t dataFrom;
  int fileExistsAnswer;
  // What the first request asked for and what the answer means.
  int64_t askedFrom;
  TaskFile::Verdict verdict;
  int64_t refusal;  // kEventResumeRefused's value, 0 when none came
  // After opening (startNew: createNew; continuePartial: openPartial).
  bool opened;
  std::string localName;  // the local path's name after opening
  bool recordKept;        // the record found is still there
};

const FileCase kCases[] = {
    {"fresh", Before::nothing, false, kEtag, 0, kFileExistsRename,
     -1, TaskFile::Verdict::startNew, 0, true, "movie.bin.part", false},
    {"asked to resume, nothing there", Before::nothing, true, kEtag, 0, kFileExistsRename,
     -1, TaskFile::Verdict::startNew, static_cast<int64_t>(ResumeRefusal::noRecord), true, "movie.bin.part", false},
    {"continue with a matching record", Before::partialWithRecord, true, kEtag, 30000, kFileExistsRename,
     30000, TaskFile::Verdict::continuePartial, 0, true, "movie.bin.part", true},
    {"validator changed: start over in the same name", Before::partialWithRecord, true, "etag:\"v2\"", 0,
     kFileExistsRename, 30000, TaskFile::Verdict::startNew, static_cast<int64_t>(ResumeRefusal::etagChanged), true,
     "movie.bin.part", false},
    {"validator changed, data mid-file: ask again", Before::partialWithRecord, true, "etag:\"v2\"", 30000,
     kFileExistsRename, 30000, TaskFile::Verdict::askAgain, static_cast<int64_t>(ResumeRefusal::etagChanged), false,
     "", true},
    {"not resuming: the partial file's name is taken", Before::partialWithRecord, false, kEtag, 0, kFileExistsRename,
     -1, TaskFile::Verdict::startNew, 0, true, "movie(1).bin.part", true},
    {"name taken: the next free name", Before::wholeFile, false, kEtag, 0, kFileExistsRename,
     -1, TaskFile::Verdict::startNew, 0, true, "movie(1).bin.part", false},
    {"name taken: the caller gives up", Before::wholeFile, false, kEtag, 0, kFileExistsGiveUp,
     -1, TaskFile::Verdict::startNew, 0, false, "movie.bin", false},
};

class TaskFileTest : public ::testing::Test {
 protected:
  TaskFileTest() : dir_("taskfile") {
    param_.url = kUrl;
    param_.localPath = platform::gbkPath(dir_.path()) + platform::kPathSeparator;
  }

  std::string at(const std::string& name) const { return param_.localPath + name; }

  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(platform::fsPath(at(name)), std::ios::binary) << bytes;
  }

  void lay(Before before) const {
    if (before == Before::partialWithRecord) {
      put("movie.bin.part", std::string(kTotal, 'p'));
      ResumeRecord record;
      record.url = kUrl;
      record.total = kTotal;
      record.validator = kEtag;
      record.pieces = {{0, 50000, 30000}, {50000, kTotal, kTotal}};
      put("movie.bin.part.muxbrisk", formatResumeRecord(record));
    } else if (before == Before::wholeFile) {
      put("movie.bin", std::string(kTotal, 'w'));
    }
  }

  // A first answer for the whole file of kTotal bytes.
  static FirstOpen answer(std::string validator, int64_t dataFrom) {
    FirstOpen a;
    a.totalSize = kTotal;
    a.validator = std::move(validator);
    a.dataFrom = dataFrom;
    a.targetName = "movie.bin";
    return a;
  }

  testsupport::ScratchFolder dir_;
  TaskParam param_;
};

TEST_F(TaskFileTest, TheFirstAnswerDecidesTheFileByTable) {
  for (const FileCase& c : kCases) {
    SCOPED_TRACE(c.name);
    dir_.clear();
    lay(c.before);
    param_.resume = c.resume;
    TaskFile file(param_, "/files/movie.bin");
    RecordingReporter report;
    report.fileExistsAnswer = c.fileExistsAnswer;

    file.lookForPartial(report);
    FirstOpen request;
    file.askFor(request);
    EXPECT_EQ(request.resumeFrom, c.askedFrom);
    if (c.askedFrom >= 0) {
      EXPECT_EQ(request.resumeTotal, kTotal);
      EXPECT_EQ(request.resumeValidator, kEtag);
    }

    const FirstOpen a = answer(c.validator, c.dataFrom);
    ASSERT_EQ(file.judgeAnswer(a, report), c.verdict);
    int64_t refusal = 0;
    for (const RecordingReporter::Event& e : report.events) {
      if (e.kind == kEventResumeRefused) refusal = e.value;
    }
    EXPECT_EQ(refusal, c.refusal);

    bool opened = false;
    if (c.verdict == TaskFile::Verdict::startNew) opened = file.createNew(kTotal, a, report);
    if (c.verdict == TaskFile::Verdict::continuePartial) opened = file.openPartial(a, report);
    EXPECT_EQ(opened, c.opened);
    if (opened) {
      EXPECT_EQ(file.localPath(), at(c.localName));
      ASSERT_EQ(platform::existingFileSize(file.localPath()), kTotal);
      // The file is written where the answer's bytes go.
      EXPECT_TRUE(file.writeAt(c.dataFrom, "abc"));
    } else {
      EXPECT_FALSE(file.writeAt(0, "abc"));
    }
    if (c.before == Before::wholeFile) {
      EXPECT_EQ(report.askedWithSize, kTotal);
      // The file of the taken name is never touched.
      EXPECT_EQ(testsupport::readWhole(dir_.path() / "movie.bin"), std::string(kTotal, 'w'));
    }
    EXPECT_EQ(platform::existingFileSize(at("movie.bin.part.muxbrisk")).has_value(), c.recordKept);
    file.close();
  }
}

TEST_F(TaskFileTest, ContinuingKeepsTheBytesOfThePartialFile) {
  lay(Before::partialWithRecord);
  param_.resume = true;
  TaskFile file(param_, "/files/movie.bin");
  RecordingReporter report;
  file.lookForPartial(report);
  const FirstOpen a = answer(kEtag, 30000);
  ASSERT_EQ(file.judgeAnswer(a, report), TaskFile::Verdict::continuePartial);
  EXPECT_EQ(bytesInRecord(file.continued()), 80000);
  ASSERT_TRUE(file.openPartial(a, report));
  ASSERT_TRUE(file.writeAt(30000, "new"));
  file.close();
  const std::string bytes = testsupport::readWhole(dir_.path() / "movie.bin.part");
  EXPECT_EQ(bytes.substr(29999, 5), "pnewp");
}

// A file opened new, its table with `done` bytes of each segment written,
// then settled whole or not.
struct SettleCase {
  const char* name;
  bool whole;
  bool finalNameAppeared;  // another file took the final name meanwhile
  std::vector<std::string> files;
  bool renamed;
};

TEST_F(TaskFileTest, SettlingByTable) {
  const SettleCase cases[] = {
      {"whole: the final name, no record", true, false, {"movie.bin"}, true},
      {"whole, the name taken meanwhile: the next free one", true, true, {"movie(1).bin", "movie.bin"}, true},
      {"partial: the partial file and its record", false, false, {"movie.bin.part", "movie.bin.part.muxbrisk"},
       false},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.clear();
    TaskFile file(param_, "/files/movie.bin");
    RecordingReporter report;
    file.lookForPartial(report);
    const FirstOpen a = answer(kEtag, 0);
    SegmentTable segments;
    segments.plan(planSegments(kTotal, 2), 0, 0);
    ASSERT_TRUE(file.createNew(kTotal, a, report));
    const int64_t half = c.whole ? kTotal / 2 : 1000;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(segments.claimBytes(i, 0, i * (kTotal / 2), half).count, half);
      segments.confirmWritten(i, half);
    }
    if (c.finalNameAppeared) put("movie.bin", "other");
    file.close();
    std::vector<std::string> taskLog;
    file.settle(c.whole, segments, [&](int, std::string text) { taskLog.push_back(std::move(text)); });
    EXPECT_EQ(dir_.fileNames(), c.files);
    EXPECT_EQ(file.renamed(), c.renamed);
    EXPECT_EQ(taskLog.size(), c.finalNameAppeared ? 1u : 0u);
    if (c.finalNameAppeared) {
      EXPECT_EQ(testsupport::readWhole(dir_.path() / "movie.bin"), "other");
    }
    if (!c.whole) {
      const std::optional<ResumeRecord> record =
          parseResumeRecord(testsupport::readWhole(dir_.path() / "movie.bin.part.muxbrisk"));
      ASSERT_TRUE(record);
      EXPECT_EQ(record->validator, kEtag);
      EXPECT_EQ(bytesInRecord(*record), 2000);
    }
    // Settling happens once.
    file.settle(!c.whole, segments, [](int, std::string) {});
    EXPECT_EQ(dir_.fileNames(), c.files);
  }
}

}  // namespace
}  // namespace dl
