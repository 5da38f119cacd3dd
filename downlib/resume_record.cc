#include "downlib/resume_record.h"

#include <algorithm>

#include "downlib/http_header.h"
#include "downlib/url.h"

namespace dl {

namespace {

constexpr std::string_view kFirstLine = "muxbrisk partial download 1";

// Splits off the text up to the next line end.
std::optional<std::string_view> nextLine(std::string_view& text) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return line;
}

// The value after "key " on `line`; nullopt when the line is another.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') return std::nullopt;
  return line.substr(key.size() + 1);
}

std::optional<ResumeRecord::Piece> parsePiece(std::string_view text) {
  int64_t values[3];
  for (int i = 0; i < 3; ++i) {
    const size_t blank = text.find(' ');
    const std::string_view number = i < 2 ? text.substr(0, blank) : text;
    if (i < 2 && blank == std::string_view::npos) return std::nullopt;
    const std::optional<int64_t> value = parseDecimal(number);
    if (!value) return std::nullopt;
    values[i] = *value;
    if (i < 2) text.remove_prefix(blank + 1);
  }
  return ResumeRecord::Piece{values[0], values[1], values[2]};
}

}  // namespace

std::string partialPath(const std::string& path) { return path + ".part"; }
std::string resumeRecordPath(const std::string& path) { return resumeRecordPathOfPartial(partialPath(path)); }
std::string resumeRecordPathOfPartial(const std::string& partial) { return partial + ".muxbrisk"; }

std::string_view validatorText(std::string_view validator) {
  const size_t colon = validator.find(':');
  return colon == std::string_view::npos ? validator : validator.substr(colon + 1);
}

ResumeRecord recordOfSegments(std::string url, int64_t total, std::string validator,
                              const std::vector<Segment>& table) {
  ResumeRecord record;
  record.url = addressWithoutLogin(url);
  record.total = total;
  record.validator = std::move(validator);
  for (const Segment& s : table) record.pieces.push_back({s.start, s.end(), s.start + s.written});
  std::sort(record.pieces.begin(), record.pieces.end(),
            [](const ResumeRecord::Piece& a, const ResumeRecord::Piece& b) { return a.start < b.start; });
  return record;
}

std::string formatResumeRecord(const ResumeRecord& record) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "url " + record.url + "\n";
  text += "size " + std::to_string(record.total) + "\n";
  text += "validator " + record.validator + "\n";
  for (const ResumeRecord::Piece& p : record.pieces) {
    text += "piece " + std::to_string(p.start) + " " + std::to_string(p.end) + " " + std::to_string(p.reached) + "\n";
  }
  text += "end\n";
  return text;
}

std::optional<ResumeRecord> parseResumeRecord(std::string_view text) {
  ResumeRecord record;
  const std::optional<std::string_view> first = nextLine(text);
  if (!first || *first != kFirstLine) return std::nullopt;
  const std::optional<std::string_view> url = nextLine(text);
  const std::optional<std::string_view> size = nextLine(text);
  const std::optional<std::string_view> validator = nextLine(text);
  if (!url || !size || !validator) return std::nullopt;
  const std::optional<std::string_view> urlValue = valueOf(*url, "url");
  const std::optional<std::string_view> sizeValue = valueOf(*size, "size");
  if (!urlValue || !sizeValue) return std::nullopt;
  const std::optional<int64_t> total = parseDecimal(*sizeValue);
  if (!total) return std::nullopt;
  if (*validator == "validator") {
    record.validator.clear();
  } else if (const std::optional<std::string_view> v = valueOf(*validator, "validator")) {
    record.validator = std::string(*v);
  } else {
    return std::nullopt;
  }
  record.url = std::string(*urlValue);
  record.total = *total;
  int64_t covered = 0;
  for (;;) {
    const std::optional<std::string_view> line = nextLine(text);
    if (!line) return std::nullopt;  // cut short: no "end"
    if (*line == "end") break;
    const std::optional<std::string_view> pieceText = valueOf(*line, "piece");
    if (!pieceText) return std::nullopt;
    const std::optional<ResumeRecord::Piece> piece = parsePiece(*pieceText);
    if (!piece || piece->start != covered || piece->end < piece->start || piece->end > record.total ||
        piece->reached < piece->start || piece->reached > piece->end) {
      return std::nullopt;
    }
    covered = piece->end;
    record.pieces.push_back(*piece);
  }
  if (!text.empty() || covered != record.total || record.pieces.empty()) return std::nullopt;
  return record;
}

std::vector<Segment> segmentsOfRecord(const ResumeRecord& record) {
  std::vector<Segment> table;
  for (const ResumeRecord::Piece& p : record.pieces) {
    Segment s;
    s.start = p.start;
    s.length = p.end - p.start;
    s.done = p.reached - p.start;
    s.written = s.done;
    table.push_back(s);
  }
  return table;
}

int64_t bytesInRecord(const ResumeRecord& record) {
  int64_t sum = 0;
  for (const ResumeRecord::Piece& p : record.pieces) sum += p.reached - p.start;
  return sum;
}

int64_t firstMissingPosition(const ResumeRecord& record) {
  for (const ResumeRecord::Piece& p : record.pieces) {
    if (p.reached < p.end) return p.reached;
  }
  return record.total - 1;
}

int64_t firstMissingEnd(const ResumeRecord& record) {
  for (const ResumeRecord::Piece& p : record.pieces) {
    if (p.reached < p.end) return p.end;
  }
  return record.total;
}

std::optional<ResumeRefusal> judgeResume(const ResumeRecord& record, int64_t askedFrom, int64_t total,
                                         const std::string& validator, int64_t dataFrom) {
  if (total != record.total) return ResumeRefusal::sizeChanged;
  if (validator != record.validator) {
    const bool etag = record.validator.starts_with(kValidatorEtag) || validator.starts_with(kValidatorEtag);
    return etag ? ResumeRefusal::etagChanged : ResumeRefusal::dateChanged;
  }
  if (dataFrom != askedFrom) return ResumeRefusal::noRanges;
  return std::nullopt;
}

std::string otherProgramControlPath(const std::string& path) { return path + ".aria2"; }

std::string_view resumeRefusalText(int64_t refusal) {
  switch (static_cast<ResumeRefusal>(refusal)) {
    case ResumeRefusal::noRecord:
      return "no record";
    case ResumeRefusal::sizeChanged:
      return "size changed";
    case ResumeRefusal::etagChanged:
      return "the server's file changed (ETag)";
    case ResumeRefusal::dateChanged:
      return "the server's file changed (date)";
    case ResumeRefusal::noRanges:
      return "the server cannot resume (no ranges)";
    case ResumeRefusal::otherProgram:
      return "the file is aria2c's unfinished download (an .aria2 control file is beside it), and its size says "
             "nothing of what it holds";
    case ResumeRefusal::holes:
      return "parts of the file were never written (it has holes), so its size says nothing of what it holds";
    case ResumeRefusal::partialWithoutRecord:
      return "the partial file has no record of what it holds";
  }
  return {};
}

}  // namespace dl
