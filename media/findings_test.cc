// The check's rules on facts described as ffprobe's flat text: which
// findings a command and its inputs give, in order (told in English here;
// the texts of both languages are finding_texts_test.cc's).
#include "media/findings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "media/finding_texts.h"

namespace media {
namespace {

// A video with one h264 video stream and one aac audio stream, and no duration or subtitles. Any
// case that maps only 0:v from it is expected to carry the warning that audio stream 0 of input 0
// is left out.
const std::string kVideo =
    "format.format_name=\"matroska,webm\"\n"
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"h264\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n";
const std::string kAc3 = "format.format_name=\"ac3\"\nstreams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"ac3\"\n";
const std::string kFlac = "format.format_name=\"flac\"\nstreams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"flac\"\n";
const std::string kOpus = "format.format_name=\"ogg\"\nstreams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"opus\"\n";
// ffmpeg -version of a 2018 build (4.1) and of Debian's 5.1.
const std::string kFfmpeg41 = "ffmpeg version N-92722-gf22fcd4483 Copyright (c) 2000-2018 the FFmpeg developers\r\n"
                              "libavformat    58. 24.101 / 58. 24.101\r\n";
// The Opus case run with this text expects no Opus finding. The Opus error given for the older
// build says 5.1 or newer takes it.
const std::string kFfmpeg51 = "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
                              "libavformat    59. 27.100 / 59. 27.100\n";
const std::string kSrt = "format.format_name=\"srt\"\nstreams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"subrip\"\n";
// A single mjpeg picture read as a video stream. In the cover case it becomes the output's video
// stream 1 and is marked attached_pic by the command.
const std::string kJpeg =
    "format.format_name=\"image2\"\nstreams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n";
// The case that uses this for an existing input expects "cannot be read: " with nothing after the
// colon.
const std::string kUnreadable = "";  // ffprobe said nothing
// A 10 s video with its own default audio and subtitles; added tracks of
// other lengths and marks.
const std::string kFullVideo =
    "format.format_name=\"matroska,webm\"\nformat.duration=\"10.000000\"\n"
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"h264\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n"
    "streams.stream.1.disposition.default=1\n"
    "streams.stream.2.codec_type=\"subtitle\"\nstreams.stream.2.codec_name=\"subrip\"\n";
// Builds a one-track audio input of a given length. The duration is passed as text so cases can
// write values like "10.02" or "75.5" as ffprobe would. isDefault sets the track's default mark,
// which the default-audio cases turn on and off.
std::string audioLasting(const std::string& seconds, bool isDefault = false) {
  return "format.format_name=\"matroska,webm\"\nformat.duration=\"" + seconds +
         "\"\nstreams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"ac3\"\n"
         "streams.stream.0.disposition.default=" + (isDefault ? "1" : "0") + "\n";
}
// An ASS subtitle whose duration is "N/A". In the ASS cases no trackLonger finding is expected for
// it, though the video lasts 10 s.
const std::string kAss = "format.format_name=\"ass\"\nformat.duration=\"N/A\"\n"
                         "streams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"ass\"\n";

// Splits on runs of whitespace with operator>>, as a shell would split simple words. A case's
// arguments therefore cannot hold a path with a space, and "a  b" gives two words.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Concatenates `text` `times` times. A count of zero or less gives an empty string.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Fields after `found` have defaults, and kCases fills them positionally. A case that needs
// `ffmpeg` must also spell out exists, outputExists, overwrite, folder, cmdLength and windows in
// that order.
struct Case {
  std::string name;
  std::string args;                 // after "ffmpeg"
  std::vector<Box> boxes;
  // Index i is input i of the command, and it also indexes `exists`. A non-empty `exists` must
  // therefore have at least as many entries as `probes`.
  std::vector<std::string> probes;  // flat text per -i; kUnreadable for a file ffprobe cannot read
  std::vector<std::string> found;   // "error: TEXT" / "warning: TEXT"
  std::vector<bool> exists = {};    // per -i; all there when empty
  bool outputExists = false, overwrite = false;
  FolderProblem folder = FolderProblem::none;
  // Far below kCmdLineLimit (8191), so no length finding appears unless a case sets 8192 or more.
  size_t cmdLength = 100;
  bool windows = false;
  std::string ffmpeg = "";          // what ffmpeg -version wrote; nothing: not known
};

// All four boxes are marked as named by the template, and their paths match the file names the
// cases' arguments use.
const Box v{"{v}", "v.mkv", true}, a1{"{a1}", "a.ac3", true}, s1{"{s1}", "s.srt", true}, c{"{c}", "c.jpg", true};

// The lists also show order: in the output-exists case, the streams-left-out warning comes before
// the exists error, which comes before the folder error. In the cmd-length cases, the length
// finding follows the streams-left-out warning.
const std::vector<Case> kCases = {
    {"a file box the template names is empty: nothing else is looked at", "-i v.mkv -i {a1} -map 0:v -map 1:a o.mkv",
     {v, Box{"{a1}", "", true}, Box{"{s1}", "", false}}, {kVideo, kAc3}, {"error: no --audio1 given; job 3 needs it"}},
    {"no output", "-y -i v.mkv", {v}, {kVideo}, {"error: the command names no input or no output"}},
    {"a fine command", "-i v.mkv -i a.ac3 -map 0:v -map 1:a -c copy o.mkv", {v, a1}, {kVideo, kAc3}, {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"missing and unreadable inputs; streams are not judged then", "-i v.mkv -i a.ac3 -i x.srt -map 0:v -map 1:a o.mp4",
     {v, a1}, {kVideo, kUnreadable, kSrt},
     {"error: input 0 'v.mkv' does not exist", "error: input 1 'a.ac3' cannot be read: "}, {false, true, true}},
    {"a file without its box's kind; its empty map is not said twice", "-i v.mkv -i s.srt -map 0:v -map 1:a o.mkv",
     {v, Box{"{a1}", "s.srt", true}}, {kVideo, kSrt}, {"error: input 1 's.srt' given as --audio1 has no audio stream", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"a map of the video's subtitles that it has none of", "-i v.mkv -i a.ac3 -map 0:v -map 1:a -map 0:s o.mkv",
     {v, a1}, {kVideo, kAc3}, {"error: -map 0:s names streams the input does not have", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"mov_text into MKV", "-i v.mkv -i s.srt -map 0:v -map 1:s -c:s mov_text o.mkv", {v, s1}, {kVideo, kSrt},
     {"error: subtitle stream 0: mov_text subtitles cannot go into MKV", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"a cover in MKV", "-i v.mkv -i c.jpg -map 0 -map 1 -c copy -disposition:v:1 attached_pic o.mkv", {v, c},
     {kVideo, kJpeg}, {"warning: video stream 1: MKV keeps the cover as a plain video track, played before the film"}},
    {"SRT and a title into MP4", "-i v.mkv -i s.srt -map 0:v -map 1:s -metadata:s:s:0 title=x -c copy o.mp4", {v, s1},
     {kVideo, kSrt},
     {"error: subtitle stream 0: subrip subtitles cannot go into MP4 as they are",
      "warning: MP4 keeps track titles where few players and not ffprobe read them (subtitle stream 0)", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"FLAC into MP4, and with -strict -2", "-i v.mkv -i a.flac -map 0:v -map 1:a -c copy o.mp4",
     {v, Box{"{a1}", "a.flac", true}}, {kVideo, kFlac},
     {"error: audio stream 0: ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"FLAC into MP4 with -strict -2", "-i v.mkv -i a.flac -map 0:v -map 1:a -c copy -strict -2 o.mp4",
     {v, Box{"{a1}", "a.flac", true}}, {kVideo, kFlac},
     {"warning: audio stream 0: FLAC in MP4 is experimental; many players cannot play it", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    // Opus into MP4: an old ffmpeg asks for -strict -2, a newer one takes it.
    {"Opus into MP4 with an old ffmpeg", "-i v.mkv -i a.opus -map 0:v -map 1:a -c copy o.mp4",
     {v, Box{"{a1}", "a.opus", true}}, {kVideo, kOpus},
     {"error: audio stream 0: this ffmpeg (N-92722-gf22fcd4483) puts Opus into MP4 only as an experiment, and refuses "
      "without -strict -2; ffmpeg 5.1 or newer takes it",
      "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"},
     {}, false, false, FolderProblem::none, 100, false, kFfmpeg41},
    {"Opus into MP4 with ffmpeg 5.1", "-i v.mkv -i a.opus -map 0:v -map 1:a -c copy o.mp4",
     {v, Box{"{a1}", "a.opus", true}}, {kVideo, kOpus}, {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'"},
     {}, false, false, FolderProblem::none, 100, false, kFfmpeg51},
    {"Opus into MP4 with an old ffmpeg and -strict -2", "-i v.mkv -i a.opus -map 0:v -map 1:a -c copy -strict -2 o.mp4",
     {v, Box{"{a1}", "a.opus", true}}, {kVideo, kOpus}, {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'"},
     {}, false, false, FolderProblem::none, 100, false, kFfmpeg41},
    {"Opus into MKV with an old ffmpeg", "-i v.mkv -i a.opus -map 0:v -map 1:a -c copy o.mkv",
     {v, Box{"{a1}", "a.opus", true}}, {kVideo, kOpus}, {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'"},
     {}, false, false, FolderProblem::none, 100, false, kFfmpeg41},
    {"a language that is no code, named by its box", "-i v.mkv -i a.ac3 -map 0:v -map 1:a -metadata:s:a:0 language=zh-CN o.mkv",
     {v, a1}, {kVideo, kAc3},
     {"warning: audio stream 0: language 'zh-CN' is not a three-letter ISO 639-2 code; MKV players may not know it", "warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"an output that exists, one to replace, a folder that is not there", "-i v.mkv -i a.ac3 -map 0:v -map 1:a o.mkv",
     {v, a1}, {kVideo, kAc3},
     {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'", "error: the output 'o.mkv' exists", "error: the output 'o.mkv' cannot be written: its folder does not exist"}, {},
     true, false, FolderProblem::missing},
    {"an output to replace", "-i v.mkv -i a.ac3 -map 0:v -map 1:a o.mkv", {v, a1}, {kVideo, kAc3},
     {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'", "warning: the output 'o.mkv' exists and will be replaced (--overwrite)"}, {}, true, true},
    {"too long for cmd, here", "-i v.mkv -i a.ac3 -map 0:v -map 1:a o.mkv", {v, a1}, {kVideo, kAc3},
     {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'", "error: the command is 8192 characters long; cmd takes at most 8191"}, {}, false, false, FolderProblem::none, 8192,
     true},
    {"too long for cmd, elsewhere", "-i v.mkv -i a.ac3 -map 0:v -map 1:a o.mkv", {v, a1}, {kVideo, kAc3},
     {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'", "warning: the command is 8192 characters long; cmd takes at most 8191 (the window on Windows could not run it)"}, {},
     false, false, FolderProblem::none, 8192, false},

    // What the output leaves out of the video, and what surprises.
    {"the video's audio and subtitles replaced", "-i v.mkv -i a.mka -map 0:v -map 1:a -c copy o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {kFullVideo, audioLasting("10.02")},
     {"warning: the output leaves out audio stream 0, subtitle stream 0 of input 0 'v.mkv'"}},
    {"the video's audio replaced, its subtitles kept", "-i v.mkv -i a.mka -map 0:v -map 1:a -map 0:s -c copy o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {kFullVideo, audioLasting("10.02")},
     {"warning: the output leaves out audio stream 0 of input 0 'v.mkv'"}},
    {"every stream kept", "-i v.mkv -i a.mka -map 0 -map 1:a -c copy o.mkv", {v, Box{"{a1}", "a.mka", true}},
     {kFullVideo, audioLasting("10.02")}, {}},
    {"the video named by its box, not by its place", "-i a.mka -i v.mkv -map 1:v -map 0:a -c copy o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {audioLasting("10.02"), kFullVideo},
     {"warning: the output leaves out audio stream 0, subtitle stream 0 of input 1 'v.mkv'"}},
    {"no map: ffmpeg picks the streams, nothing is said", "-i v.mkv -i a.mka o.mkv", {v, Box{"{a1}", "a.mka", true}},
     {kFullVideo, audioLasting("30")}, {}},
    // ffmpeg keeps the inputs' default marks only where the command sets
    // none, and then on the first stream of each type alone.
    {"audio marked default by two inputs: ffmpeg keeps the first mark",
     "-i v.mkv -i a.mka -map 0 -map 1:a -c copy o.mkv", {v, Box{"{a1}", "a.mka", true}},
     {kFullVideo, audioLasting("10", true)}, {}},
    {"audio marked default by the command", "-i v.mkv -i a.mka -i b.mka -map 0:v -map 1:a -map 2:a -c copy "
     "-disposition:a:0 default -disposition:a:1 default+forced o.mkv",
     {v, Box{"{a1}", "a.mka", true}, Box{"{a2}", "b.mka", true}}, {kFullVideo, audioLasting("10"), audioLasting("10")},
     {"warning: the output leaves out audio stream 0, subtitle stream 0 of input 0 'v.mkv'",
      "warning: audio stream 0, audio stream 1 are all marked default; players choose among them as they like"}},
    {"a default mark set by the command takes the inputs' away",
     "-i v.mkv -i a.mka -map 0 -map 1:a -c copy -disposition:a:1 default o.mkv", {v, Box{"{a1}", "a.mka", true}},
     {kFullVideo, audioLasting("10", true)}, {}},
    {"the command takes the default mark away", "-i v.mkv -i a.mka -map 0 -map 1:a -c copy -disposition:a:1 0 o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {kFullVideo, audioLasting("10", true)}, {}},
    {"an added track longer than the video", "-i v.mkv -i a.mka -i b.mka -map 0 -map 1:a -map 2:a -c copy o.mkv",
     {v, Box{"{a1}", "a.mka", true}, Box{"{a2}", "b.mka", true}},
     {kFullVideo, audioLasting("12"), audioLasting("75.5")},
     {"warning: input 1 'a.mka' lasts 12.0 s and the video 10.0 s: the output will last 1:16",
      "warning: input 2 'b.mka' lasts 1:16 and the video 10.0 s: the output will last 1:16"}},
    {"an added track within a second of the video", "-i v.mkv -i a.mka -map 0 -map 1:a -c copy o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {kFullVideo, audioLasting("10.9")}, {}},
    {"-shortest ends the output with the video", "-i v.mkv -i a.mka -map 0 -map 1:a -c copy -shortest o.mkv",
     {v, Box{"{a1}", "a.mka", true}}, {kFullVideo, audioLasting("12")}, {}},
    {"ASS made mov_text in MP4 and MOV",
     "-i v.mkv -i s.ass -map 0 -map 1 -c:v copy -c:a copy -c:s mov_text -disposition:a:0 default o.mov",
     {v, Box{"{s1}", "s.ass", true}}, {kFullVideo, kAss},
     {"warning: subtitle stream 1: the ass subtitle becomes mov_text and loses its styles (positions, outlines, effects)"}},
    {"SRT made mov_text keeps what it has", "-i v.mkv -i s.srt -map 0 -map 1 -c:v copy -c:a copy -c:s mov_text o.mp4",
     {v, s1}, {kFullVideo, kSrt}, {}},
    {"ASS copied into MKV keeps its styles", "-i v.mkv -i s.ass -map 0 -map 1 -c copy o.mkv",
     {v, Box{"{s1}", "s.ass", true}}, {kFullVideo, kAss}, {}},
    {"an output name of 256 bytes", "-i v.mkv -map 0 -c copy d/" + std::string(252, 'n') + ".mkv", {v}, {kFullVideo},
     {"error: the output's name is 256 bytes long as UTF-8; file systems take at most 255: 'd/" + std::string(252, 'n') +
      ".mkv'"}},
    {"an output name of 255 bytes", "-i v.mkv -map 0 -c copy d/" + std::string(251, 'n') + ".mkv", {v}, {kFullVideo}, {}},
    // GBK names: "中" is two bytes there and three as UTF-8.
    {"a GBK output name of 255 bytes as UTF-8", "-i v.mkv -map 0 -c copy " + repeat("\xd6\xd0", 83) + "nn.mkv", {v},
     {kFullVideo}, {}},
    {"a GBK output name of 258 bytes as UTF-8", "-i v.mkv -map 0 -c copy " + repeat("\xd6\xd0", 84) + "nn.mkv", {v},
     {kFullVideo},
     {"error: the output's name is 258 bytes long as UTF-8; file systems take at most 255: '" +
      repeat("\xe4\xb8\xad", 84) + "nn.mkv'"}},
};

// Each case goes through the same path the program takes: its text becomes CheckFacts, findings()
// judges them, and each finding is rendered as "error: " or "warning: " plus its English text. The
// expected list is compared whole and in order with EXPECT_EQ, so a case also fixes where each
// finding falls among the others.
TEST(Findings, EachRuleFromFactsThatShowIt) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    CheckFacts facts;
    // The first case's expected text says "job 3 needs it", and that number comes from here.
    facts.job = 3;
    facts.boxes = k.boxes;
    facts.args = words(k.args);
    for (size_t i = 0; i < k.probes.size(); ++i) {
      // An empty `exists` means every input is there. Otherwise entry i decides for input i.
      const bool exists = k.exists.empty() || k.exists[i];
      facts.inputExists.push_back(exists);
      // A missing input gets a default Probe instead of its flat text. That is why, in the
      // missing-input case, x.srt's streams and the unread a.ac3 give no stream findings.
      facts.probes.push_back(exists ? parseFlat(k.probes[i]) : Probe{});
    }
    facts.outputExists = k.outputExists;
    facts.overwrite = k.overwrite;
    facts.outputFolder = k.folder;
    facts.cmdLength = k.cmdLength;
    facts.windows = k.windows;
    // Cases that give no text parse an empty version, which the test's Case comment calls not
    // known. encodings, convertsEncodings, verifiesOutput and inputIsOutput are left at their
    // defaults, and the table's SRT cases expect no encoding finding.
    facts.ffmpeg = parseFfmpegVersion(k.ffmpeg);
    std::vector<std::string> got;
    for (const Finding& f : findings(facts))
      got.push_back(std::string(isError(f) ? "error: " : "warning: ") + describe(f, Language::english));
    EXPECT_EQ(got, k.found);
  }
}

// A finding names the box its file came from, for the window's texts.
TEST(Findings, AFindingNamesTheBoxOfItsFile) {
  // job stays 0 here, and no finding in this test depends on it.
  CheckFacts facts;
  facts.boxes = {v, a1};
  // The -map 0:s names subtitles that kVideo does not have, and zh-CN is not a three-letter code.
  // Both give findings, and the video's unmapped audio gives a third.
  facts.args = words("-i v.mkv -i a.ac3 -map 0:v -map 1:a -metadata:s:a:0 language=zh-CN -map 0:s o.mkv");
  facts.inputExists = {true, true};
  facts.probes = {parseFlat(kVideo), parseFlat(kAc3)};
  const auto found = findings(facts);
  ASSERT_EQ(found.size(), 3u);
  // -map 0:s comes after the language option on the command line, yet its finding comes first. The
  // order of findings is therefore not the order of the arguments.
  EXPECT_EQ(found[0].kind, Kind::emptyMap);
  // Input 0 is v.mkv, so the empty map's finding carries the box of that input.
  EXPECT_EQ(found[0].field, "{v}");
  EXPECT_EQ(found[1].kind, Kind::languageInMkv);
  // The language finding carries {al1}, although facts.boxes holds only {v} and {a1}.
  EXPECT_EQ(found[1].field, "{al1}");
  EXPECT_EQ(describeFix(found[1], Language::chinese), "在“音轨1语言”中选用 eng、chi、jpn 这样的代码");
  EXPECT_EQ(found[2].kind, Kind::streamsLeftOut);
  EXPECT_EQ(found[2].field, "{v}");
  // The Chinese text counts the stream as "1" where the English texts say "audio stream 0".
  EXPECT_EQ(describe(found[2], Language::chinese), "输出文件中没有视频 v.mkv 自带的第1条音频流");
}

// A text subtitle by what its bytes say: converted only where the encoding
// was told with confidence, an error naming the candidates where it was
// not, UTF-16 left alone only where ffmpeg was seen to read it, and the
// language its text is written in offered where the track says another.
TEST(Findings, SubtitleTextsByWhatTheirBytesSay) {
  // Designated initializers; fields left out keep TextDetection's defaults. notTold lists its
  // candidates likeliest first, and the expected error names them in that order.
  const TextDetection japanese{.encoding = TextEncoding::shiftJis, .confidence = 100, .language = "jpn"};
  const TextDetection notTold{.encoding = TextEncoding::unknown,
                              .confidence = 50,
                              .candidates = {TextEncoding::gb18030, TextEncoding::big5, TextEncoding::eucKr}};
  // The two UTF-16 detections differ only in ffmpegReadsIt. Only the one without it is expected to
  // give the not-UTF-8 error.
  const TextDetection utf16Read{.encoding = TextEncoding::utf16le, .language = "chi", .ffmpegReadsIt = true};
  const TextDetection utf16Misread{.encoding = TextEncoding::utf16le, .language = "chi"};
  const TextDetection chineseUtf8{.encoding = TextEncoding::utf8, .language = "chi"};
  // Ends with a space so each case appends its metadata and output. -c:s srt means the subtitle is
  // encoded, not copied; readAsItIs needs that for -sub_charenc to count.
  const std::string job = "-i v.mkv -i s.srt -map 0:v -map 1:s -c:s srt ";
  struct Subtitle {
    std::string name;
    TextDetection text;
    bool converts;
    std::string args;
    std::vector<std::string> found;
  };
  // In the CP932 case, -sub_charenc comes before the subtitle's -i, so ffmpeg reads the Shift-JIS
  // bytes as what they are and nothing is said. The not-told case errs even where the run
  // converts.
  const Subtitle cases[] = {
      {"Shift-JIS where the run converts it", japanese, true, job + "-metadata:s:s:0 language=jpn o.mkv",
       {"warning: input 1 's.srt' is Shift-JIS text, not UTF-8 as ffmpeg reads subtitles"}},
      {"Shift-JIS where nothing converts it", japanese, false, job + "-metadata:s:s:0 language=jpn o.mkv",
       {"error: input 1 's.srt' is Shift-JIS text; ffmpeg reads subtitles only as UTF-8"}},
      {"Shift-JIS read as CP932 as the command says", japanese, false,
       "-i v.mkv -sub_charenc CP932 -i s.srt -map 0:v -map 1:s -c:s srt -metadata:s:s:0 language=jpn o.mkv", {}},
      {"an encoding not told, even where the run converts", notTold, true, job + "o.mkv",
       {"error: input 1 's.srt' is a text subtitle whose encoding cannot be told; it may be GBK/GB18030, Big5 or "
        "EUC-KR"}},
      {"UTF-16 that ffmpeg reads", utf16Read, false, job + "-metadata:s:s:0 language=chi o.mkv", {}},
      {"UTF-16 that ffmpeg misreads", utf16Misread, false, job + "-metadata:s:s:0 language=zho o.mkv",
       {"error: input 1 's.srt' is UTF-16 text; ffmpeg reads subtitles only as UTF-8"}},
      {"Japanese text on a track set to English", japanese, true, job + "-metadata:s:s:0 language=eng o.mkv",
       {"warning: input 1 's.srt' is Shift-JIS text, not UTF-8 as ffmpeg reads subtitles",
        "warning: subtitle stream 0: its text is Japanese (jpn), but its language is set to 'eng'"}},
      {"Chinese text on a track without a language", chineseUtf8, false, job + "o.mkv",
       {"warning: subtitle stream 0: its text is Chinese (chi), but its language is set to 'und'"}},
  };
  // Each case builds the same two inputs and changes only the subtitle's detection, whether the
  // run converts, and the arguments.
  for (const Subtitle& c : cases) {
    SCOPED_TRACE(c.name);
    CheckFacts facts;
    facts.boxes = {v, s1};
    facts.args = words(c.args);
    facts.inputExists = {true, true};
    facts.probes = {parseFlat(kVideo), parseFlat(kSrt)};
    // Entry 0 is the video and gets a default TextDetection; entry 1 is the subtitle under test.
    facts.encodings = {TextDetection{}, c.text};
    facts.convertsEncodings = c.converts;
    std::vector<std::string> got;
    // The video's audio is never mapped, so every case would also carry the streams-left-out
    // warning. It is dropped here so that each list shows only the subtitle findings.
    for (const Finding& f : findings(facts))
      if (f.kind != Kind::streamsLeftOut)
        got.push_back(std::string(isError(f) ? "error: " : "warning: ") + describe(f, Language::english));
    EXPECT_EQ(got, c.found);
  }
  // The window's texts name the language box and the code to give.
  CheckFacts facts;
  facts.boxes = {v, s1};
  // The text is detected as Chinese while the command sets the track to eng. That mismatch is what
  // gives the subtitleLanguage finding looked up below.
  facts.args = words(job + "-metadata:s:s:0 language=eng o.mkv");
  facts.inputExists = {true, true};
  facts.probes = {parseFlat(kVideo), parseFlat(kSrt)};
  facts.encodings = {TextDetection{}, chineseUtf8};
  const auto found = findings(facts);
  // Found by kind instead of by position, so the test does not depend on where the finding falls
  // in the list.
  const auto offered = std::find_if(found.begin(), found.end(), [](const Finding& f) { return f.kind == Kind::subtitleLanguage; });
  ASSERT_NE(offered, found.end());
  // The Chinese text counts the subtitle stream as "1" where the English texts say 0, and it
  // quotes the code the command set.
  EXPECT_EQ(describe(*offered, Language::chinese), "第1条字幕流：字幕的文字是中文（chi），语言却设为“eng”");
  // The fix names the language box of subtitle 1 and offers chi, the language the text was
  // detected in.
  EXPECT_EQ(describeFix(*offered, Language::chinese), "选“修正后运行”，或在“字幕1语言”中选用 chi");
}

}  // namespace
}  // namespace media
