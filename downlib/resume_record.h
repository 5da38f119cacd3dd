#pragma once
// A download in progress is written to NAME.part; beside it a small record
// (NAME.part.muxbrisk) keeps what a later run needs to continue it: the
// address, the total size, the server's validator and how far each segment
// has reached in the file. The record only ever names bytes that were
// written to the file before it. These are plain functions over texts and
// tables; the task reads and writes the files.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "downlib/segments.h"

namespace dl {

// The partial file and the record of a download whose final path is `path`.
std::string partialPath(const std::string& path);
std::string resumeRecordPath(const std::string& path);
// The record beside the partial file `partial`.
std::string resumeRecordPathOfPartial(const std::string& partial);

// Validators as the record keeps them: the kind, a colon, the server's
// text. An empty validator: the server gave none.
inline constexpr std::string_view kValidatorEtag = "etag:";
inline constexpr std::string_view kValidatorLastModified = "last-modified:";
inline constexpr std::string_view kValidatorFtpDate = "mdtm:";
// The server's text of a validator (what If-Range carries).
std::string_view validatorText(std::string_view validator);

struct ResumeRecord {
  struct Piece {
    int64_t start = 0;
    int64_t end = 0;      // one past its last byte
    int64_t reached = 0;  // its bytes from start to here are in the file
  };
  std::string url;  // without any user name and password
  int64_t total = -1;
  std::string validator;
  std::vector<Piece> pieces;  // in order, covering 0 to total without gaps
};

// The record of a task's segment table (their written bytes); the address
// loses its user name and password (addressWithoutLogin).
ResumeRecord recordOfSegments(std::string url, int64_t total, std::string validator,
                              const std::vector<Segment>& table);
std::string formatResumeRecord(const ResumeRecord& record);
// nullopt when the text is not a whole, consistent record: every line known,
// pieces in order covering 0 to total, each reached position inside its
// piece.
std::optional<ResumeRecord> parseResumeRecord(std::string_view text);

// The segment table to continue with: one idle segment per piece, its
// reached bytes done.
std::vector<Segment> segmentsOfRecord(const ResumeRecord& record);
// The bytes the record says are in the file.
int64_t bytesInRecord(const ResumeRecord& record);
// The first position whose byte is missing; the last byte of the file when
// none is (so that the server's answer is still checked), -1 for an empty
// file.
int64_t firstMissingPosition(const ResumeRecord& record);
// The end (not included) of the piece in which firstMissingPosition lies:
// where the file has bytes again, or the file's size.
int64_t firstMissingEnd(const ResumeRecord& record);

// Why a download starts over instead of continuing.
enum class ResumeRefusal {
  noRecord = 1,     // no partial file with a record of this address
  sizeChanged = 2,  // the server's size differs from the record's
  etagChanged = 3,  // the server's ETag differs from the record's
  noRanges = 4,     // the server sent the file from its start
  dateChanged = 5,  // the server's date of the file (Last-Modified, MDTM) differs
  // -c found a file whose size says nothing of what it holds:
  otherProgram = 6,   // another downloader's unfinished file (its control file beside it)
  holes = 7,          // parts of the file were never written
  partialWithoutRecord = 8,  // this program's partial file, its record gone
};

// The control file that aria2c keeps beside an unfinished download.
std::string otherProgramControlPath(const std::string& path);

// Whether the server's first answer allows continuing from `record`: its
// total, its validator, and the position its data starts at (the request
// asked for `askedFrom`). nullopt: continue.
std::optional<ResumeRefusal> judgeResume(const ResumeRecord& record, int64_t askedFrom, int64_t total,
                                         const std::string& validator, int64_t dataFrom);

// The reason as one English line, e.g. "the server's file changed (ETag)";
// empty for a value that is no refusal.
std::string_view resumeRefusalText(int64_t refusal);

}  // namespace dl
