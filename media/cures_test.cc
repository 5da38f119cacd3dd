// The check's cures on commands of the shipped jobs and on hand-made ones:
// which cures each command gets, in order, the command they make, and that
// the cured command passes the check; a cure never brings back what an
// earlier one cured. Inputs are files in a scratch folder, read by a
// stand-in for ffprobe.
#include "media/cures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "core/command_text.h"
#include "core/shell_syntax.h"
#include "media/finding_texts.h"
#include "platform/fs_path.h"

namespace media {
namespace {

namespace fs = std::filesystem;

// Each of these strings is the flat text that Stand hands to parseFlat for one file: the format's
// name, then each stream's codec_type and codec_name, the field that the cures read through
// sourceCodec and mimetypeOfCodec.
const std::string kVideo =
    "format.format_name=\"matroska,webm\"\n"
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"h264\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n";
const std::string kSrt = "format.format_name=\"srt\"\nstreams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"subrip\"\n";
const std::string kAss = "format.format_name=\"ass\"\nstreams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"ass\"\n";
// A single mjpeg stream is a picture file of its own, which the cases expect to be attached with
// mimetype image/jpeg.
const std::string kJpeg =
    "format.format_name=\"image2\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n";
// Shaped like kJpeg but with a bmp stream; the cases expect such a cover never to be attached,
// even with the warnings asked for.
const std::string kBmp = "format.format_name=\"image2\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"bmp\"\n";
// FLAC copied into an MP4 without -strict is cured only by a change of extension to mkv.
const std::string kFlac = "format.format_name=\"flac\"\nstreams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"flac\"\n";
// An mpeg4 stream is one the WebM case refuses; its expected cure swaps the output's extension for
// mkv.
const std::string kMpeg4 = "format.format_name=\"avi\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mpeg4\"\n";

// The file's text, for subtitles whose encoding the check reads.
const std::string kUtf8Text = "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
// These bytes are not UTF-8, so the check reports the subtitle's encoding; the charset cure then
// puts -sub_charenc GB18030 before that input's -i.
const std::string kGbkText = "1\n00:00:00,000 --> 00:00:01,000\n\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7\n";
// The explicit length of 6 keeps the zero bytes; the constructor without a length would stop at
// the first zero byte.
const std::string kUtf16Text = std::string("\xff\xfe" "1\0\n\0", 6);
// 今日はいい天気ですね。 in Shift-JIS.
const std::string kShiftJisText = "1\n00:00:00,000 --> 00:00:01,000\n\x8d\xa1\x93\xfa\x82\xcd\x82\xa2\x82\xa2\x93V\x8b"
                                  "C\x82\xc5\x82\xb7\x82\xcb\x81" "B\n";

// ffprobe's part: flat text by the file's name.
class Stand : public Prober {
 public:
  // Keyed by the file's name alone (GBK), so the folder a command names does not matter; a name
  // never registered gives empty text, because operator[] inserts an empty entry.
  std::map<std::string, std::string> flat;
  bool available() override { return true; }
  Probe probe(const std::string& path) override {
    // The path goes through fsPath before filename(), so the name is split by the filesystem path
    // type rather than byte by byte; a name whose second byte is a backslash is still found whole.
    return parseFlat(flat[platform::gbkPath(platform::fsPath(path).filename())]);
  }
};

// A command on files in a folder of its own: "@x" in the arguments is the
// file x there.
class Cures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name is drawn again until create_directories reports that it made a new folder,
    // so runs never share one.
    std::random_device random;
    do dir_ = fs::temp_directory_path() / ("muxbrisk-cures-" + std::to_string(random()));
    while (!fs::create_directories(dir_));
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Names are GBK.
  void file(const std::string& name, const std::string& flat, const std::string& bytes = "x") {
    // `bytes` is what the encoding check reads from disk, and `flat` is what probe returns for the
    // name; the default "x" only makes the file exist and be non-empty.
    std::ofstream(platform::fsPath(at(name)), std::ios::binary) << bytes;
    prober.flat[name] = flat;
  }
  // The command's paths are GBK strings, the same form Stand takes its keys from.
  std::string at(const std::string& name) const { return platform::gbkPath(dir_ / platform::fsPath(name)); }
  std::vector<std::string> argv(const std::string& words) const {
    std::istringstream in(words);
    std::vector<std::string> out = {"ffmpeg"};
    // Words split on blanks, so names in these tests hold no spaces; a word that starts with '@'
    // becomes the scratch folder's path to that file.
    for (std::string w; in >> w;) out.push_back(w[0] == '@' ? at(w.substr(1)) : w);
    return out;
  }
  Subject subject(const std::string& words, bool verifies = false) const {
    Subject s;
    // The optional is taken without a check, so every test command must be one lineOfArguments can
    // give back for the native shell.
    s.command = *core::lineOfArguments(argv(words), core::nativeShell());
    s.verifiesOutput = verifies;
    // One flag sets both, so a case that verifies also converts encodings; with it, a cover kept
    // in MKV becomes an error and is cured at CureLevel::errors.
    s.convertsEncodings = verifies;
    return s;
  }

  Stand prober;

 private:
  fs::path dir_;
};

// Turns findings into text for the failure messages, so a wrong cure list shows what the check
// found.
std::string line(const std::vector<Finding>& found) {
  std::string text;
  for (const Finding& f : found) text += (isError(f) ? "error: " : "warning: ") + describe(f, Language::english) + "\n";
  return text;
}

TEST_F(Cures, EachCurableFindingIsCuredAndTheResultPassesTheCheck) {
  file("v.mkv", kVideo);
  file("s.srt", kSrt, kUtf8Text);
  file("s.ass", kAss, kUtf8Text);
  file("c.jpg", kJpeg);
  file("c.bmp", kBmp);
  file("\xd5\x5c.jpg", kJpeg);
  file("f.flac", kFlac);
  file("g.srt", kSrt, kGbkText);
  file("x.avi", kMpeg4);
  file("j.srt", kSrt, kShiftJisText);
  const std::string job1 = "-i @v.mkv -i @s.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text "
                           "-metadata:s:s:0 language=chi -metadata:s:s:0 title=t ";
  // The cover (input 1) is mapped first, so it becomes output stream 0; -disposition:0 names it.
  // Its cure drops "-i c.jpg", "-map 1" and the disposition, because withoutStream("0", 0, 'v', 0)
  // gives nullopt, and keeps "-map 0", whose input lies before the cover.
  const std::string job0 = "-i @v.mkv -i @c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y ";
  // `cures` lists the kinds in the order they were applied; `cured` is the final argument list in
  // the same "@" notation.
  struct Case {
    std::string name, command;
    CureLevel level;
    bool verifies;
    std::vector<CureKind> cures;
    std::string cured;  // the cured arguments
  };
  // First case traced: titles in MP4 give the container cure, which makes o.mkv. The recheck then
  // finds mov_text in MKV, cured by "-c:s:0 srt" inserted before the output. The MP4 finding that
  // was cured does not return, so curing ends there.
  const Case cases[] = {
      {"titles in MP4 make it MKV, whose mov_text then becomes srt: no circle back to MP4", job1 + "@o.mp4",
       CureLevel::all, false, {CureKind::container, CureKind::subtitleCodec}, job1 + "-c:s:0 srt @o.mkv"},
      {"a warning is cured only when the warnings are asked for", job1 + "@o.mp4", CureLevel::errors, false, {},
       job1 + "@o.mp4"},
      {"mov_text in MKV becomes srt", job1 + "@o.mkv", CureLevel::errors, false, {CureKind::subtitleCodec},
       job1 + "-c:s:0 srt @o.mkv"},
      {"mov_text from an ASS file becomes ass in MKV",
       "-i @v.mkv -i @s.ass -map 0:v -map 1 -c:v copy -c:s mov_text @o.mkv", CureLevel::errors, false,
       {CureKind::subtitleCodec}, "-i @v.mkv -i @s.ass -map 0:v -map 1 -c:v copy -c:s mov_text -c:s:0 ass @o.mkv"},
      {"srt copied into MP4 becomes mov_text", "-i @v.mkv -i @s.srt -map 0 -map 1 -c copy @o.mp4", CureLevel::errors,
       false, {CureKind::subtitleCodec}, "-i @v.mkv -i @s.srt -map 0 -map 1 -c copy -c:s:0 mov_text @o.mp4"},
      {"ASS made mov_text keeps its styles in MKV, copied", "-i @v.mkv -i @s.ass -map 0 -map 1 -c copy -c:s mov_text @o.mp4",
       CureLevel::all, false, {CureKind::stylesKept},
       "-i @v.mkv -i @s.ass -map 0 -map 1 -c copy -c:s mov_text -c:s:0 copy @o.mkv"},
      {"FLAC in MP4 without -strict goes into MKV", "-i @v.mkv -i @f.flac -map 0 -map 1 -c copy @o.mp4",
       CureLevel::errors, false, {CureKind::container}, "-i @v.mkv -i @f.flac -map 0 -map 1 -c copy @o.mkv"},
      {"a codec WebM refuses: MKV", "-i @x.avi -map 0 -c copy @o.webm", CureLevel::errors, false,
       {CureKind::container}, "-i @x.avi -map 0 -c copy @o.mkv"},
      {"the cover of a verified MKV becomes its attachment; its input, map and disposition go", job0 + "@o.mkv",
       CureLevel::errors, true, {CureKind::coverAttached},
       "-i @v.mkv -map 0 -c copy -y -attach @c.jpg -metadata:s:t:0 mimetype=image/jpeg -metadata:s:t:0 filename=c.jpg @o.mkv"},
      {"a cover MPEG-TS loses goes into MKV, whose own finding on it is cured in turn", job0 + "@o.ts",
       CureLevel::errors, true, {CureKind::container, CureKind::coverAttached},
       "-i @v.mkv -map 0 -c copy -y -attach @c.jpg -metadata:s:t:0 mimetype=image/jpeg -metadata:s:t:0 filename=c.jpg @o.mkv"},
      {"a cover in MKV is a warning where nothing verifies: attached only with the warnings", job0 + "@o.mkv",
       CureLevel::all, false, {CureKind::coverAttached},
       "-i @v.mkv -map 0 -c copy -y -attach @c.jpg -metadata:s:t:0 mimetype=image/jpeg -metadata:s:t:0 filename=c.jpg @o.mkv"},
      // The attachment is named by the file's name alone; 誠's second byte
      // is a backslash.
      {"an attached cover is named by its file's name", "-i @v.mkv -i @\xd5\x5c.jpg -map 1 -map 0 -c copy "
       "-disposition:0 attached_pic @o.mkv", CureLevel::errors, true, {CureKind::coverAttached},
       "-i @v.mkv -map 0 -c copy -attach @\xd5\x5c.jpg -metadata:s:t:0 mimetype=image/jpeg "
       "-metadata:s:t:0 filename=\xd5\x5c.jpg @o.mkv"},
      {"a cover that is no JPEG or PNG is not attached", "-i @v.mkv -i @c.bmp -map 1 -map 0 -c copy -disposition:0 "
       "attached_pic @o.mkv", CureLevel::all, false, {},
       "-i @v.mkv -i @c.bmp -map 1 -map 0 -c copy -disposition:0 attached_pic @o.mkv"},
      {"inputs after the cover move up", "-i @c.jpg -i @v.mkv -i @s.srt -map 0 -map 1 -map 2 -c copy -c:s srt "
       "-disposition:v:0 attached_pic -metadata:s:2 language=eng -metadata:s:s:0 title=t @o.mkv",
       CureLevel::errors, true, {CureKind::coverAttached},
       "-i @v.mkv -i @s.srt -map 0 -map 1 -c copy -c:s srt -metadata:s:1 language=eng -metadata:s:s:0 title=t "
       "-attach @c.jpg -metadata:s:t:0 mimetype=image/jpeg -metadata:s:t:0 filename=c.jpg @o.mkv"},
      {"a GBK subtitle is read as GB18030 where the run does not convert it", "-i @v.mkv -i @g.srt -map 0 -map 1 "
       "-c copy -c:s mov_text @o.mp4", CureLevel::errors, false, {CureKind::charset},
       "-i @v.mkv -sub_charenc GB18030 -i @g.srt -map 0 -map 1 -c copy -c:s mov_text @o.mp4"},
      {"a copied GBK subtitle is also written again as srt, or the bytes stay GBK",
       "-i @v.mkv -i @g.srt -map 0 -map 1 -c copy @o.mkv", CureLevel::errors, false, {CureKind::charset},
       "-i @v.mkv -sub_charenc GB18030 -i @g.srt -map 0 -map 1 -c copy -c:s:0 srt @o.mkv"},
      {"a Japanese text's track set to English takes jpn", "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt "
       "-metadata:s:s:0 language=eng @o.mkv", CureLevel::all, true, {CureKind::language},
       "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt -metadata:s:s:0 language=jpn @o.mkv"},
      {"a Japanese text's track without a language gets jpn", "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt "
       "@o.mkv", CureLevel::all, true, {CureKind::language},
       "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt -metadata:s:s:0 language=jpn @o.mkv"},
      {"the track's language is a warning's cure", "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt @o.mkv",
       CureLevel::errors, true, {}, "-i @v.mkv -i @j.srt -map 0 -map 1 -c copy -c:s srt @o.mkv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Subject s = subject(c.command, c.verifies);
    const Checked first = check(s, prober);
    const Cured cured = cure(s, first, prober, c.level);
    // A refused cure would leave the subject's own command, so every case here expects its cures
    // to be expressible as a shell line.
    ASSERT_FALSE(cured.refused);
    std::vector<CureKind> kinds;
    for (const Cure& applied : cured.applied) kinds.push_back(applied.kind);
    EXPECT_EQ(kinds, c.cures) << line(first.found);
    // The argv the final check saw must match the expectation, and the line on 675 must split back
    // into that same list, so the shell line and the arguments agree.
    EXPECT_EQ(cured.checked.argv, argv(c.cured));
    std::string error;
    EXPECT_EQ(core::splitCommand(cured.command, core::nativeShell(), error), argv(c.cured));
    // A case with no cures expects the command to be left as it is; it is not required to pass the
    // check.
    if (!c.cures.empty()) {
      EXPECT_FALSE(anyError(cured.checked.found)) << line(cured.checked.found);
      // Nothing curable may remain at the case's level, so stopping at a circle or at kCureRounds
      // would show up as a failure.
      EXPECT_FALSE(anyCurable(cured.checked, c.level)) << line(cured.checked.found);
    }
  }
}

TEST_F(Cures, WhatHasNoMechanicalCureIsLeftAsItIs) {
  file("v.mkv", kVideo);
  file("u.srt", kSrt, kUtf16Text);
  file("s.srt", kSrt, kUtf8Text);
  // UTF-16 is read through a copy only the console's run makes; an output
  // without an extension has no one container to choose.
  for (const std::string command : {"-i @v.mkv -i @u.srt -map 0 -map 1 -c copy -c:s mov_text @o.mp4",
                                    "-i @v.mkv -i @s.srt -map 0 -map 1 -c copy @o"}) {
    SCOPED_TRACE(command);
    const Subject s = subject(command);
    const Checked first = check(s, prober);
    // Asserting an error first means an empty `applied` can only come from a finding that has no
    // cure, not from a clean command.
    ASSERT_TRUE(anyError(first.found));
    const Cured cured = cure(s, first, prober, CureLevel::all);
    EXPECT_TRUE(cured.applied.empty());
    EXPECT_EQ(cured.command, s.command);
  }
}

// One command draws six cures in turn, three of them warnings, so CureLevel::all is needed for the
// whole chain.
TEST_F(Cures, EachCureIsToldInBothLanguages) {
  file("v.mkv", kVideo);
  file("s.srt", kSrt, kUtf8Text);
  file("c.jpg", kJpeg);
  file("g.srt", kSrt, kGbkText);
  const Subject s = subject("-i @v.mkv -i @c.jpg -i @g.srt -map 1 -map 0 -map 2 -c copy -disposition:0 attached_pic "
                            "-metadata:s:s:0 title=t @o.mp4");
  const Cured cured = cure(s, check(s, prober), prober, CureLevel::all);
  std::vector<std::string> english;
  for (const Cure& c : cured.applied) {
    english.push_back(describeCure(c, Language::english));
    EXPECT_FALSE(describeCure(c, Language::chinese).empty());
  }
  // The order follows nextCure: the charset and mov_text errors come before the warnings for
  // language and titles. Making the output MKV then raises new findings, srt for the mov_text
  // stream and the cover as an attachment, which later rounds cure.
  const std::vector<std::string> want = {
      "ffmpeg reads input 2 '" + at("g.srt") + "' as GBK/GB18030 (-sub_charenc)",
      "subtitle stream 0 is written as mov_text",
      "subtitle stream 0 gets the language of its text, chi",
      "the output becomes '" + at("o.mkv") + "'",
      "subtitle stream 0 is written as srt",
      "the cover '" + at("c.jpg") + "' goes into the MKV as an attachment (image/jpeg)",
  };
  // On failure the first check's findings are printed, to show where the chain began.
  EXPECT_EQ(english, want) << line(check(s, prober).found);
}

}  // namespace
}  // namespace media
