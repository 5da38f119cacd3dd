// The record beside a partial download: its text, its checks, and the
// judgement of a server's first answer against it.
#include "downlib/resume_record.h"

#include <gtest/gtest.h>

namespace dl {
namespace {

ResumeRecord sample() {
  ResumeRecord r;
  r.url = "http://127.0.0.1:8080/dir/a.bin";
  r.total = 1000;
  r.validator = "etag:\"5f-abc\"";
  r.pieces = {{0, 400, 250}, {400, 700, 700}, {700, 1000, 700}};
  return r;
}

TEST(ResumeRecordTest, NamesItsFilesAfterTheFinalPath) {
  EXPECT_EQ(partialPath("/d/a.bin"), "/d/a.bin.part");
  EXPECT_EQ(resumeRecordPath("/d/a.bin"), "/d/a.bin.part.muxbrisk");
  EXPECT_EQ(resumeRecordPathOfPartial("/d/a.bin.part"), "/d/a.bin.part.muxbrisk");
}

// The record is a file on the disk: the address's user name and password
// stay out of it.
TEST(ResumeRecordTest, KeepsNoLoginOfTheAddress) {
  const struct {
    const char* url;
    const char* kept;
  } cases[] = {
      {"ftp://user:secret@host:2121/pub/f.bin", "ftp://host:2121/pub/f.bin"},
      {"https://user:p@ss@host/f?a=b@c", "https://host/f?a=b@c"},
      {"http://host/dir/a@b.bin", "http://host/dir/a@b.bin"},
      {"ftp://anonymous@[::1]/f", "ftp://[::1]/f"},
      {"http://127.0.0.1:8080/dir/a.bin", "http://127.0.0.1:8080/dir/a.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const ResumeRecord r = recordOfSegments(c.url, 10, "", {});
    EXPECT_EQ(r.url, c.kept);
    const std::string text = formatResumeRecord(r);
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("user"), std::string::npos);
    EXPECT_EQ(text.find("anonymous"), std::string::npos);
  }
}

TEST(ResumeRecordTest, ReadsBackWhatItWrites) {
  const ResumeRecord r = sample();
  const std::optional<ResumeRecord> back = parseResumeRecord(formatResumeRecord(r));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->url, r.url);
  EXPECT_EQ(back->total, 1000);
  EXPECT_EQ(back->validator, r.validator);
  ASSERT_EQ(back->pieces.size(), 3u);
  EXPECT_EQ(back->pieces[0].reached, 250);
  EXPECT_EQ(bytesInRecord(*back), 250 + 300 + 0);
  EXPECT_EQ(firstMissingPosition(*back), 250);
  EXPECT_EQ(firstMissingEnd(*back), 400);
  ResumeRecord none = r;
  none.validator.clear();
  EXPECT_EQ(parseResumeRecord(formatResumeRecord(none))->validator, "");
}

// A record that is cut short, inconsistent or not ours is no record: a
// partial file is continued only from a whole, believable one.
TEST(ResumeRecordTest, RefusesATextThatIsNotAWholeConsistentRecord) {
  const std::string good = formatResumeRecord(sample());
  struct Case {
    const char* what;
    std::string text;
  };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut before its end line", good.substr(0, good.size() - 4)},
      {"cut inside a piece", good.substr(0, good.find("piece 400") + 9)},
      {"another first line", replaced("muxbrisk partial download 1", "muxbrisk partial download 2")},
      {"a gap between pieces", replaced("piece 400 700 700", "piece 401 700 700")},
      {"an overlap", replaced("piece 400 700 700", "piece 399 700 700")},
      {"reached past its piece", replaced("piece 0 400 250", "piece 0 400 401")},
      {"reached before its piece", replaced("piece 400 700 700", "piece 400 700 399")},
      {"pieces short of the size", replaced("size 1000", "size 1001")},
      {"pieces past the size", replaced("size 1000", "size 999")},
      {"a negative number", replaced("piece 0 400 250", "piece 0 400 -1")},
      {"an unknown line", replaced("end\n", "extra 1\nend\n")},
      {"bytes after the end", good + "x"},
      {"no pieces", replaced(good.substr(good.find("piece")), "end\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(parseResumeRecord(c.text).has_value());
  }
}

// The record names written bytes only: bytes counted as done but not yet
// in the file are fetched again.
TEST(ResumeRecordTest, ARecordOfSegmentsNamesWrittenBytesInFileOrder) {
  std::vector<Segment> table(3);
  table[0] = {0, 500, 300, 200};
  table[1] = {750, 250, 100, 100};  // split off the tail of the first
  table[2] = {500, 250, 250, 250};
  const ResumeRecord r = recordOfSegments("u", 1000, "", table);
  ASSERT_EQ(r.pieces.size(), 3u);
  EXPECT_EQ(r.pieces[0].reached, 200);
  EXPECT_EQ(r.pieces[1].start, 500);
  EXPECT_EQ(r.pieces[2].start, 750);
  ASSERT_TRUE(parseResumeRecord(formatResumeRecord(r)).has_value());
  const std::vector<Segment> again = segmentsOfRecord(r);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[0].done, 200);
  EXPECT_EQ(again[0].length, 500);
  EXPECT_EQ(again[1].remaining(), 0);
  EXPECT_EQ(again[2].position(), 850);
  EXPECT_FALSE(again[0].active);
}

TEST(ResumeRecordTest, AWholeRecordAsksForItsLastByteAgain) {
  ResumeRecord r = sample();
  r.pieces = {{0, 1000, 1000}};
  EXPECT_EQ(firstMissingPosition(r), 999);
  EXPECT_EQ(firstMissingEnd(r), 1000);
}

// The first request of a continued download stops where the file has
// bytes again: at the end of the first piece with bytes missing, even when
// a piece before it is whole and one after it is missing too.
TEST(ResumeRecordTest, TheFirstMissingBytesEndWithTheirPiece) {
  ResumeRecord r = sample();
  r.pieces = {{0, 400, 400}, {400, 700, 550}, {700, 1000, 700}};
  EXPECT_EQ(firstMissingPosition(r), 550);
  EXPECT_EQ(firstMissingEnd(r), 700);
}

TEST(ResumeRecordTest, JudgesTheFirstAnswerBySizeValidatorAndPosition) {
  const ResumeRecord r = sample();
  const std::string etag = r.validator;
  struct Case {
    const char* what;
    int64_t total;
    std::string validator;
    int64_t dataFrom;
    std::optional<ResumeRefusal> expected;
  };
  const Case cases[] = {
      {"the same file from the asked position", 1000, etag, 250, std::nullopt},
      {"another size", 1200, etag, 0, ResumeRefusal::sizeChanged},
      {"another ETag", 1000, "etag:\"60-def\"", 0, ResumeRefusal::etagChanged},
      {"an ETag gone", 1000, "", 0, ResumeRefusal::etagChanged},
      {"the same file from its start", 1000, etag, 0, ResumeRefusal::noRanges},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(judgeResume(r, 250, c.total, c.validator, c.dataFrom), c.expected);
  }
  ResumeRecord dated = r;
  dated.validator = "mdtm:20240101120000";
  EXPECT_EQ(judgeResume(dated, 250, 1000, "mdtm:20240101120001", 0), ResumeRefusal::dateChanged);
  EXPECT_EQ(judgeResume(dated, 250, 1000, "mdtm:20240101120000", 250), std::nullopt);
  EXPECT_EQ(validatorText(etag), "\"5f-abc\"");
  EXPECT_EQ(validatorText("last-modified:Mon, 01 Jan 2024 00:00:00 GMT"), "Mon, 01 Jan 2024 00:00:00 GMT");
  EXPECT_EQ(resumeRefusalText(static_cast<int64_t>(ResumeRefusal::etagChanged)), "the server's file changed (ETag)");
  EXPECT_EQ(resumeRefusalText(0), "");
}

}  // namespace
}  // namespace dl
