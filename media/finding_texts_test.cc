// The findings' texts in both languages: every kind has its row, both
// languages name the same facts, and each kind's texts come out whole with
// its facts filled in (English as the console program prints it, Chinese as
// the window shows it, in GBK).
#include "media/finding_texts.h"

#include <gtest/gtest.h>

#include <set>

namespace media {
namespace {

// The facts a text names, by their names in braces.
std::set<std::string> factsNamed(std::string_view text) {
  // Collects the name between each '{' and the next '}' of a text, so "input {input} '{path}'"
  // gives {"input", "path"}. Names inside a square-bracketed optional part count too, because
  // brackets are never looked at.
  std::set<std::string> names;
  // Each search resumes one past the last '{' found, so every brace is visited once, and a name
  // used twice is kept once by the set.
  for (size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1))
    names.insert(std::string(text.substr(at + 1, text.find('}', at) - at - 1)));
  return names;
}

// The expected row count is the last kind's value plus one. A kind added after
// opusNeedsNewerFfmpeg therefore fails this check until the bound here names the new last kind.
TEST(FindingTexts, EveryKindHasItsRowInOrder) {
  const auto& rows = findingTexts();
  ASSERT_EQ(rows.size(), static_cast<size_t>(Kind::opusNeedsNewerFfmpeg) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Row i must hold the kind whose value is i, so a row's place in the table and its kind agree.
    // A row out of order or missing shifts every later row and fails here.
    EXPECT_EQ(static_cast<size_t>(rows[i].kind), i);
    // None of the four texts may be empty, in either language, text or fix.
    EXPECT_FALSE(rows[i].english.empty() || rows[i].englishFix.empty() || rows[i].chinese.empty() ||
                 rows[i].chineseFix.empty());
  }
}

// The window names an input by its path and its box, not by its -i number.
TEST(FindingTexts, BothLanguagesNameTheSameFacts) {
  // Every row is checked, and the trace names each row by its English text, so a failure shows
  // which row differs.
  for (const FindingText& row : findingTexts()) {
    SCOPED_TRACE(std::string(row.english));
    // Text and fix are joined before their facts are collected. A fact may then sit in the text in
    // one language and in the fix in the other; only the union must match.
    std::set<std::string> english = factsNamed(std::string(row.english) + std::string(row.englishFix));
    std::set<std::string> chinese = factsNamed(std::string(row.chinese) + std::string(row.chineseFix));
    // {input} is erased from the English side alone. A Chinese text or fix that named {input}
    // would therefore make the sets differ, so Chinese rows must leave it out.
    english.erase("input");
    EXPECT_EQ(english, chinese);
  }
}

// One expected rendering: the finding with its facts set, and the four strings that describe and
// describeFix must return exactly.
struct Case {
  Finding finding;
  std::string_view english, englishFix, chinese, chineseFix;
};

// A finding with only its kind set. Every fact keeps its default, which suits kinds whose texts
// name no facts.
Finding on(Kind kind) { return Finding{.kind = kind}; }
// A finding about one -i input. field is a box's placeholder such as "{v}", or "" when no box gave
// the input, and that changes the wording: with "{v}" the English fix says "--video", with "" it
// says "the input". detail defaults to empty.
Finding input(Kind kind, int index, std::string path, std::string field, std::string detail = "") {
  // Designated initializers must follow the order in which Finding declares its members, so field
  // comes before input, path and detail here.
  return Finding{.kind = kind, .field = std::move(field), .input = index, .path = std::move(path),
                 .detail = std::move(detail)};
}
// A finding about one output stream, named by its type and its index among streams of that type.
// The English texts count from zero and the Chinese texts from one, so ("subtitle", 1) reads
// "subtitle stream 1" in English and "第2条字幕流" in Chinese.
Finding stream(Kind kind, std::string type, int index, std::string codec = "") {
  // With codec left empty, the English texts drop their "(codec)" part. The AVI streamRefused case
  // below shows this, while the WebM case with "ac3" keeps it.
  return Finding{.kind = kind, .stream = {std::move(type), index}, .codec = std::move(codec)};
}

// A stream a container does not take or keep.
Finding lost(Kind kind, std::string type, int index, std::string container, std::string instead,
             std::string codec = "", std::string language = "") {
  // Starts from the stream finding, then adds the container that cannot take or keep the stream,
  // and the extension suggested instead. language stays empty unless it is given, as only
  // languageNotKept names it.
  Finding f = stream(kind, std::move(type), index, std::move(codec));
  f.container = std::move(container);
  f.instead = std::move(instead);
  f.language = std::move(language);
  return f;
}

// Each kind has at least one case, and the last test checks this. Several kinds have more than one
// case, to cover both forms of an optional part: with and without a box, with and without
// candidates, or a folder problem of each kind. The two trackLonger cases also show each finding's
// durations sharing one format. In the first, 12.04 and 10 read "12.0 s" and "10.0 s"; in the
// second, 3725.4 reads "1:02:05" and 59.96 reads "1:00".
const Case kCases[] = {
    {Finding{.kind = Kind::refused, .detail = "--video holds a line break"},
     "--video holds a line break; nothing is run", "rename the file or change the value",
     "--video holds a line break，命令没有运行", "给文件改个名字，或改正这个值"},
    {Finding{.kind = Kind::needsShell, .detail = "it is empty"}, "the command cannot run without the shell: it is empty",
     "run it from the window, or choose another job (see 'muxbrisk-cli jobs')",
     "这条命令离开命令解释器就无法运行：it is empty", "在窗口中运行它，或选择另一个项目"},
    {Finding{.kind = Kind::notGiven, .field = "{a1}", .job = 3}, "no --audio1 given; job 3 needs it",
     "give --audio1 FILE", "“音轨1”是空的，项目 3 需要它", "为“音轨1”选择文件"},
    {on(Kind::noInputOrOutput), "the command names no input or no output",
     "choose another job (see 'muxbrisk-cli jobs'), or mend this one's command in data.ini",
     "命令中没有输入文件或没有输出文件", "选择另一个项目，或在 data.ini 中修改这个项目的命令"},
    {Finding{.kind = Kind::noExtension, .path = "out"},
     "the output 'out' has no extension, by which ffmpeg chooses its container", "give --output NAME.mkv or NAME.mp4",
     "输出文件 out 没有扩展名，ffmpeg 靠它选择容器格式", "在命令框中给输出文件加上 .mkv 或 .mp4 扩展名"},
    {Finding{.kind = Kind::outputIsInput, .input = 0, .path = "v.mkv"},
     "the output 'v.mkv' is input 0 itself; ffmpeg would overwrite what it reads", "give --output FILE with another name",
     "输出文件 v.mkv 就是输入文件，ffmpeg 会覆盖正在读的文件", "换一个输出文件名"},
    {input(Kind::inputMissing, 0, "D:\\电影\\a.mkv", "{v}"), "input 0 'D:\\\xe7\x94\xb5\xe5\xbd\xb1\\a.mkv' does not exist",
     "check the path given to --video", "输入文件不存在：D:\\电影\\a.mkv", "检查“视频输入”中的路径"},
    {input(Kind::inputMissing, 2, "x.ac3", ""), "input 2 'x.ac3' does not exist", "check the path given to the input",
     "输入文件不存在：x.ac3", "检查命令中的输入中的路径"},
    {input(Kind::inputUnreadable, 1, "b.mp4", "{a1}", "moov atom not found"),
     "input 1 'b.mp4' cannot be read: moov atom not found", "give --audio1 a media file ffprobe can read",
     "ffprobe 读不了输入文件 b.mp4：moov atom not found", "为“音轨1”选择 ffprobe 能读的媒体文件"},
    {Finding{.kind = Kind::wrongKind, .field = "{s1}", .input = 1, .path = "c.jpg", .streamType = "subtitle"},
     "input 1 'c.jpg' given as --subtitle1 has no subtitle stream", "give --subtitle1 a subtitle file (.srt, .ass)",
     "“字幕1”的文件 c.jpg 中没有字幕流", "为“字幕1”选择字幕文件（.srt、.ass）"},
    {Finding{.kind = Kind::subtitleConverted, .field = "{s1}", .input = 1, .path = "a.srt", .encoding = "Big5"},
     "input 1 'a.srt' is Big5 text, not UTF-8 as ffmpeg reads subtitles",
     "nothing to do: the run has ffmpeg read it as Big5 (the file is left as it is)",
     "字幕文件 a.srt 是 Big5 编码，不是 ffmpeg 读字幕所用的 UTF-8", "不用处理：运行时让 ffmpeg 按 Big5 读它（文件本身不变）"},
    {Finding{.kind = Kind::subtitleNotUtf8, .field = "{s1}", .input = 1, .path = "a.srt", .encoding = "GBK/GB18030"},
     "input 1 'a.srt' is GBK/GB18030 text; ffmpeg reads subtitles only as UTF-8",
     "give --fix to have ffmpeg read it as GB18030, save it as UTF-8, or run the job with 'muxbrisk-cli run', which "
     "converts it",
     "字幕文件 a.srt 是 GBK/GB18030 编码；ffmpeg 只按 UTF-8 读字幕",
     "选“修正后运行”，让 ffmpeg 按 GB18030 读它；或用文本编辑器把它另存为 UTF-8 编码"},
    {input(Kind::subtitleUnknownText, 2, "b.ass", "{s2}"),
     "input 2 'b.ass' is a text subtitle whose encoding cannot be told",
     "save it as UTF-8 (a text editor that shows it right can)", "无法判断字幕文件 b.ass 的编码",
     "用能正确显示它的文本编辑器把它另存为 UTF-8 编码"},
    {Finding{.kind = Kind::subtitleUnknownText, .input = 1, .path = "c.srt", .candidates = {"Big5", "EUC-KR"}},
     "input 1 'c.srt' is a text subtitle whose encoding cannot be told; it may be Big5 or EUC-KR",
     "save it as UTF-8 (a text editor that shows it right can)", "无法判断字幕文件 c.srt 的编码，可能是 Big5 或 EUC-KR",
     "用能正确显示它的文本编辑器把它另存为 UTF-8 编码"},
    {Finding{.kind = Kind::subtitleLanguage, .field = "{sl2}", .stream = {"subtitle", 1}, .language = "eng",
             .textLanguage = "kor"},
     "subtitle stream 1: its text is Korean (kor), but its language is set to 'eng'",
     "if the text is what the track holds, give --fix=all or kor with --subtitle2-lang",
     "第2条字幕流：字幕的文字是韩语（kor），语言却设为“eng”", "选“修正后运行”，或在“字幕2语言”中选用 kor"},
    {Finding{.kind = Kind::emptyMap, .field = "{v}", .map = "0:s"}, "-map 0:s names streams the input does not have",
     "give --video a file that has them, or choose a job that does not map them (see 'muxbrisk-cli jobs')",
     "-map 0:s 要的流在输入文件中没有", "为“视频输入”选择含有这些流的文件，或选择不映射这些流的项目"},
    {Finding{.kind = Kind::emptyMap, .map = "2:a"}, "-map 2:a names streams the input does not have",
     "choose a job that does not map them (see 'muxbrisk-cli jobs')", "-map 2:a 要的流在输入文件中没有",
     "选择不映射这些流的项目"},
    {stream(Kind::movTextInMkv, "subtitle", 1), "subtitle stream 1: mov_text subtitles cannot go into MKV",
     "give --fix, which writes it as srt (ass for an ASS source), or --output NAME.mp4",
     "第2条字幕流：mov_text 字幕不能放进 MKV", "选“修正后运行”，把它写成 srt（ASS 字幕写成 ass）；或把输出的扩展名改为 .mp4"},
    {stream(Kind::coverInMkv, "video", 0),
     "video stream 0: MKV keeps the cover as a plain video track, played before the film",
     "give --fix=all to attach it to the MKV as its cover, or --output NAME.mp4",
     "第1条视频流：MKV 把封面存成普通的视频轨，在影片前播放",
     "选“修正后运行”，把封面作为 MKV 的附件放进去；或把输出的扩展名改为 .mp4"},
    {stream(Kind::textSubtitlesInMp4, "subtitle", 0, "ass"), "subtitle stream 0: ass subtitles cannot go into MP4 as they are",
     "give --fix, which converts them to mov_text, or --output NAME.mkv",
     "第1条字幕流：ass 字幕不能原样放进 MP4", "选“修正后运行”，把字幕转为 mov_text；或把输出的扩展名改为 .mkv"},
    {stream(Kind::pgsInMp4, "subtitle", 0), "subtitle stream 0: PGS (picture) subtitles cannot go into MP4",
     "give --fix or --output NAME.mkv", "第1条字幕流：PGS（图形）字幕不能放进 MP4", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {stream(Kind::flacInMp4Experimental, "audio", 0), "audio stream 0: FLAC in MP4 is experimental; many players cannot play it",
     "give --fix=all or --output NAME.mkv", "第1条音频流：MP4 中的 FLAC 还是试验性的，很多播放器放不了",
     "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {stream(Kind::flacInMp4, "audio", 1),
     "audio stream 1: ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
     "give --fix or --output NAME.mkv", "第2条音频流：ffmpeg 只把 FLAC 作为试验放进 MP4，命令中没有 -strict -2 时它会拒绝",
     "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Finding{.kind = Kind::languageInMp4, .field = "{al1}", .stream = {"audio", 0}, .language = "zh-CN"},
     "audio stream 0: language 'zh-CN' is not a three-letter ISO 639-2 code; MP4 stores 'und' instead",
     "give a code such as eng, chi, jpn with --audio1-lang",
     "第1条音频流：语言“zh-CN”不是三个字母的 ISO 639-2 代码，MP4 会存成 und", "在“音轨1语言”中选用 eng、chi、jpn 这样的代码"},
    {Finding{.kind = Kind::languageInMkv, .stream = {"subtitle", 0}, .language = "中"},
     "subtitle stream 0: language '\xe4\xb8\xad' is not a three-letter ISO 639-2 code; MKV players may not know it",
     "give a code such as eng, chi, jpn",
     "第1条字幕流：语言“中”不是三个字母的 ISO 639-2 代码，MKV 播放器可能不认识它", "选用 eng、chi、jpn 这样的代码"},
    {Finding{.kind = Kind::titlesInMp4, .streams = {{"audio", 0}, {"subtitle", 1}}},
     "MP4 keeps track titles where few players and not ffprobe read them (audio stream 0, subtitle stream 1)",
     "if the titles matter, give --fix=all or --output NAME.mkv",
     "MP4 把轨道标题存在很少有播放器（也不是 ffprobe）读的地方（第1条音频流、第2条字幕流）",
     "如果标题要紧，选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {lost(Kind::streamRefused, "audio", 0, "WebM", "mkv", "ac3"), "audio stream 0 (ac3): ffmpeg cannot put it into WebM",
     "give --fix or --output NAME.mkv", "第1条音频流（ac3）：ffmpeg 不能把它放进 WebM", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {lost(Kind::streamRefused, "subtitle", 1, "AVI", "mkv"), "subtitle stream 1: ffmpeg cannot put it into AVI",
     "give --fix or --output NAME.mkv", "第2条字幕流：ffmpeg 不能把它放进 AVI", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {lost(Kind::coverNotKept, "video", 0, "MOV", "mp4"),
     "video stream 0: MOV keeps no cover picture; it would be lost or become a plain stream", "give --fix (an MKV then takes the cover as an attachment) or --output NAME.mp4",
     "第1条视频流：MOV 不能保存封面，封面会丢失或变成普通的流", "选“修正后运行”（MKV 把封面作为附件保存），或把输出的扩展名改为 .mp4"},
    {lost(Kind::languageNotKept, "audio", 1, "AVI", "mkv", "", "chi"),
     "audio stream 1: AVI keeps no language, so 'chi' would be lost", "give --fix or --output NAME.mkv",
     "第2条音频流：AVI 不能保存语言，“chi”会丢失", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {lost(Kind::titleNotKept, "audio", 0, "MPEG-TS", "mkv"),
     "audio stream 0: MPEG-TS keeps no track title, so it would be lost", "give --fix or --output NAME.mkv",
     "第1条音频流：MPEG-TS 不能保存轨道标题，标题会丢失", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Finding{.kind = Kind::outputExists, .path = "o.mkv"}, "the output 'o.mkv' exists",
     "give --overwrite to replace it, --output FILE for another name, or move it away", "输出文件已经存在：o.mkv",
     "替换它，换一个输出文件名，或把它移走"},
    {Finding{.kind = Kind::outputReplaced, .path = "o.mkv"}, "the output 'o.mkv' exists and will be replaced (--overwrite)",
     "leave out --overwrite to keep it", "输出文件已经存在，将被替换：o.mkv", "要保留它，就不要选择替换"},
    {Finding{.kind = Kind::outputFolder, .path = "/x/o.mkv", .folder = FolderProblem::missing},
     "the output '/x/o.mkv' cannot be written: its folder does not exist", "give --output FILE in a folder you can write to",
     "输出文件无法写入：/x/o.mkv（它的文件夹不存在）", "把输出文件放到可以写入的文件夹"},
    {Finding{.kind = Kind::outputFolder, .path = "a/o.mkv", .folder = FolderProblem::isFile},
     "the output 'a/o.mkv' cannot be written: what should be its folder is a file",
     "give --output FILE in a folder you can write to", "输出文件无法写入：a/o.mkv（它的文件夹所在的地方是一个文件）",
     "把输出文件放到可以写入的文件夹"},
    {Finding{.kind = Kind::outputFolder, .path = "r/o.mkv", .folder = FolderProblem::notWritable},
     "the output 'r/o.mkv' cannot be written: its folder cannot be written",
     "give --output FILE in a folder you can write to", "输出文件无法写入：r/o.mkv（它的文件夹不能写入）",
     "把输出文件放到可以写入的文件夹"},
    {Finding{.kind = Kind::commandTooLong, .length = 9000}, "the command is 9000 characters long; cmd takes at most 8191",
     "use shorter paths (move the files to a short folder, or give a short --output FILE)",
     "命令有 9000 个字符，cmd 最多只接受 8191 个", "使用短一些的路径（把文件移到名字短的文件夹）"},
    {Finding{.kind = Kind::commandTooLongForCmd, .length = 8192},
     "the command is 8192 characters long; cmd takes at most 8191 (the window on Windows could not run it)",
     "use shorter paths", "命令有 8192 个字符，cmd 最多只接受 8191 个（Windows 上的窗口无法运行它）", "使用短一些的路径"},
    {Finding{.kind = Kind::streamsLeftOut, .field = "{v}", .input = 0, .path = "v.mkv",
             .streams = {{"audio", 0}, {"subtitle", 1}}},
     "the output leaves out audio stream 0, subtitle stream 1 of input 0 'v.mkv'",
     "choose a job that maps them (see 'muxbrisk-cli jobs') if they are to be kept",
     "输出文件中没有视频 v.mkv 自带的第1条音频流、第2条字幕流", "要保留它们，选择映射这些流的项目"},
    {Finding{.kind = Kind::defaultAudioTwice, .streams = {{"audio", 0}, {"audio", 1}}},
     "audio stream 0, audio stream 1 are all marked default; players choose among them as they like",
     "choose a job that marks one audio track default (see 'muxbrisk-cli jobs')",
     "第1条音频流、第2条音频流都标为默认，播放器会自己从中选一条", "选择只把一条音轨标为默认的项目"},
    {Finding{.kind = Kind::trackLonger, .field = "{a1}", .input = 1, .path = "a.ac3", .lasts = 12.04, .videoLasts = 10,
             .outputLasts = 12.04},
     "input 1 'a.ac3' lasts 12.0 s and the video 10.0 s: the output will last 12.0 s",
     "give --audio1 a track no longer than the video", "a.ac3 长 12.0 秒，视频只有 10.0 秒：输出文件会长 12.0 秒",
     "为“音轨1”选择不比视频长的音轨或字幕"},
    {Finding{.kind = Kind::trackLonger, .input = 2, .path = "b.mka", .lasts = 3725.4, .videoLasts = 59.96,
             .outputLasts = 3725.4},
     "input 2 'b.mka' lasts 1:02:05 and the video 1:00: the output will last 1:02:05",
     "give a track no longer than the video", "b.mka 长 1:02:05，视频只有 1:00：输出文件会长 1:02:05",
     "选择不比视频长的音轨或字幕"},
    {stream(Kind::stylesLost, "subtitle", 0, "ass"),
     "subtitle stream 0: the ass subtitle becomes mov_text and loses its styles (positions, outlines, effects)",
     "give --fix=all to keep them: the output becomes MKV with the subtitle copied as it is",
     "第1条字幕流：ass 字幕转为 mov_text 后会失去样式（位置、描边、特效）",
     "要保留样式，选“修正后运行”：输出改为 .mkv，字幕原样复制"},
    {Finding{.kind = Kind::outputNameTooLong, .path = "d/n.mkv", .length = 256},
     "the output's name is 256 bytes long as UTF-8; file systems take at most 255: 'd/n.mkv'",
     "give --output FILE with a shorter name", "输出文件名按 UTF-8 有 256 字节，文件系统最多只接受 255 字节：d/n.mkv",
     "换一个短一些的输出文件名"},
    {Finding{.kind = Kind::opusNeedsNewerFfmpeg, .stream = {"audio", 1}, .detail = "N-92722-gf22fcd4483"},
     "audio stream 1: this ffmpeg (N-92722-gf22fcd4483) puts Opus into MP4 only as an experiment, and refuses without "
     "-strict -2; ffmpeg 5.1 or newer takes it",
     "give --fix or --output NAME.mkv, or use ffmpeg 5.1 or newer",
     "第2条音频流：这个 ffmpeg（N-92722-gf22fcd4483）只把 Opus 作为试验放进 MP4，命令中没有 -strict -2 时它会拒绝；"
     "ffmpeg 5.1 或更新的版本可以",
     "选“修正后运行”，或把输出的扩展名改为 .mkv，或换用 ffmpeg 5.1 或更新的版本"},
};

// For every case, all four renderings must match byte for byte. The set of kinds seen must also
// grow as large as the table. Because the table holds one row per kind, a kind with no case leaves
// the set short, and the message at the end says so.
TEST(FindingTexts, EachKindSaysItsFactsInBothLanguages) {
  std::set<Kind> seen;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.english));
    // Kinds with several cases are counted once, since the set drops duplicates.
    seen.insert(c.finding.kind);
    EXPECT_EQ(describe(c.finding, Language::english), c.english);
    EXPECT_EQ(describeFix(c.finding, Language::english), c.englishFix);
    // The Chinese expectations are compared exactly like the English ones, so any change to
    // punctuation or spacing in the table's Chinese texts must be made here as well.
    EXPECT_EQ(describe(c.finding, Language::chinese), c.chinese);
    EXPECT_EQ(describeFix(c.finding, Language::chinese), c.chineseFix);
  }
  EXPECT_EQ(seen.size(), findingTexts().size()) << "a kind without a case";
}

// The report starts each finding's line with "error" or "warning" according to its row's error
// flag, keeps the findings in their given order, joins text and fix with "; fix: ", and ends with
// a count line.
TEST(FindingTexts, TheConsoleReportCountsErrorsAndWarnings) {
  const std::vector<Finding> found = {stream(Kind::coverInMkv, "video", 0),
                                      Finding{.kind = Kind::outputExists, .path = "o.mkv"}};
  // The warning comes first because it comes first in found, not because of its severity. The
  // count uses the singular for exactly one, as in "1 error, 1 warning".
  EXPECT_EQ(report(found),
            "warning: video stream 0: MKV keeps the cover as a plain video track, played before the film; fix: give "
            "--fix=all to attach it to the MKV as its cover, or --output NAME.mp4\n"
            "error: the output 'o.mkv' exists; fix: give --overwrite to replace it, --output FILE for another name, or "
            "move it away\n"
            "1 error, 1 warning\n");
  // An empty list still yields the count line, with zero counted in the plural.
  EXPECT_EQ(report({}), "0 errors, 0 warnings\n");
  // anyError is true once any finding's kind is an error. outputExists is one, while coverInMkv on
  // its own is a warning, so the list holding only it gives false.
  EXPECT_TRUE(anyError(found));
  EXPECT_FALSE(anyError({found[0]}));
}

}  // namespace
}  // namespace media
