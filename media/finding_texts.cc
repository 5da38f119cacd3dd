/*
 * Holds, for each finding kind, an English and a Chinese message and fix text, plus the texts for
 * cures and folder problems, and fills their placeholders from a Finding. describe, describeFix
 * and describeCure choose a template and pass it to fill. fill replaces each {name} with the value
 * fact gives and drops any [bracketed] part in which a fact is unknown. kTexts and kCureTexts are
 * indexed by enum value, so their entries must stay in the order of Kind and CureKind. report
 * turns a list of findings into English lines marked error or warning, followed by counts.
 */
#include "media/finding_texts.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/input_catalogue.h"
#include "media/cures.h"
#include "platform/encoding.h"

namespace media {

namespace {

// In the order of Kind.
const std::vector<FindingText> kTexts = {
    {Kind::refused, true, "{detail}; nothing is run", "rename the file or change the value",
     "{detail}，命令没有运行", "给文件改个名字，或改正这个值"},
    {Kind::needsShell, true, "the command cannot run without the shell: {detail}",
     "run it from the window, or choose another job (see 'muxbrisk-cli jobs')",
     "这条命令离开命令解释器就无法运行：{detail}", "在窗口中运行它，或选择另一个项目"},
    {Kind::notGiven, true, "no {field} given; job {job} needs it", "give {field} FILE",
     "{field}是空的，项目 {job} 需要它", "为{field}选择文件"},
    {Kind::noInputOrOutput, true, "the command names no input or no output",
     "choose another job (see 'muxbrisk-cli jobs'), or mend this one's command in data.ini",
     "命令中没有输入文件或没有输出文件", "选择另一个项目，或在 data.ini 中修改这个项目的命令"},
    {Kind::noExtension, true, "the output '{path}' has no extension, by which ffmpeg chooses its container",
     "give --output NAME.mkv or NAME.mp4", "输出文件 {path} 没有扩展名，ffmpeg 靠它选择容器格式",
     "在命令框中给输出文件加上 .mkv 或 .mp4 扩展名"},
    {Kind::outputIsInput, true, "the output '{path}' is input {input} itself; ffmpeg would overwrite what it reads",
     "give --output FILE with another name", "输出文件 {path} 就是输入文件，ffmpeg 会覆盖正在读的文件",
     "换一个输出文件名"},
    {Kind::inputMissing, true, "input {input} '{path}' does not exist", "check the path given to {given}",
     "输入文件不存在：{path}", "检查{given}中的路径"},
    {Kind::inputUnreadable, true, "input {input} '{path}' cannot be read: {detail}",
     "give {given} a media file ffprobe can read",
     "ffprobe 读不了输入文件 {path}：{detail}", "为{given}选择 ffprobe 能读的媒体文件"},
    {Kind::wrongKind, true, "input {input} '{path}' given as {field} has no {type} stream", "give {field} {files}",
     "{field}的文件 {path} 中没有{type}流", "为{field}选择{files}"},
    {Kind::subtitleConverted, false, "input {input} '{path}' is {encoding} text, not UTF-8 as ffmpeg reads subtitles",
     "nothing to do: the run has ffmpeg read it as {encoding} (the file is left as it is)",
     "字幕文件 {path} 是 {encoding} 编码，不是 ffmpeg 读字幕所用的 UTF-8",
     "不用处理：运行时让 ffmpeg 按 {encoding} 读它（文件本身不变）"},
    {Kind::subtitleNotUtf8, true, "input {input} '{path}' is {encoding} text; ffmpeg reads subtitles only as UTF-8",
     "[give --fix to have ffmpeg read it as {charset}, ]save it as UTF-8, or run the job with 'muxbrisk-cli run', "
     "which converts it",
     "字幕文件 {path} 是 {encoding} 编码；ffmpeg 只按 UTF-8 读字幕",
     "[选“修正后运行”，让 ffmpeg 按 {charset} 读它；或]用文本编辑器把它另存为 UTF-8 编码"},
    {Kind::subtitleUnknownText, true,
     "input {input} '{path}' is a text subtitle whose encoding cannot be told[; it may be {candidates}]",
     "save it as UTF-8 (a text editor that shows it right can)",
     "无法判断字幕文件 {path} 的编码[，可能是 {candidates}]", "用能正确显示它的文本编辑器把它另存为 UTF-8 编码"},
    {Kind::subtitleLanguage, false, "{stream}: its text is {textLanguage}, but its language is set to '{language}'",
     "if the text is what the track holds, give --fix=all or {code}[ with {field}]",
     "{stream}：字幕的文字是{textLanguage}，语言却设为“{language}”", "选“修正后运行”，或[在{field}中]选用 {code}"},
    {Kind::emptyMap, true, "-map {map} names streams the input does not have",
     "[give {field} a file that has them, or ]choose a job that does not map them (see 'muxbrisk-cli jobs')",
     "-map {map} 要的流在输入文件中没有", "[为{field}选择含有这些流的文件，或]选择不映射这些流的项目"},
    {Kind::movTextInMkv, true, "{stream}: mov_text subtitles cannot go into MKV",
     "give --fix, which writes it as srt (ass for an ASS source), or --output NAME.mp4",
     "{stream}：mov_text 字幕不能放进 MKV", "选“修正后运行”，把它写成 srt（ASS 字幕写成 ass）；或把输出的扩展名改为 .mp4"},
    {Kind::coverInMkv, false, "{stream}: MKV keeps the cover as a plain video track, played before the film",
     "give --fix=all to attach it to the MKV as its cover, or --output NAME.mp4",
     "{stream}：MKV 把封面存成普通的视频轨，在影片前播放",
     "选“修正后运行”，把封面作为 MKV 的附件放进去；或把输出的扩展名改为 .mp4"},
    {Kind::textSubtitlesInMp4, true, "{stream}: {codec} subtitles cannot go into MP4 as they are",
     "give --fix, which converts them to mov_text, or --output NAME.mkv",
     "{stream}：{codec} 字幕不能原样放进 MP4",
     "选“修正后运行”，把字幕转为 mov_text；或把输出的扩展名改为 .mkv"},
    {Kind::pgsInMp4, true, "{stream}: PGS (picture) subtitles cannot go into MP4", "give --fix or --output NAME.mkv",
     "{stream}：PGS（图形）字幕不能放进 MP4", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Kind::flacInMp4Experimental, false, "{stream}: FLAC in MP4 is experimental; many players cannot play it",
     "give --fix=all or --output NAME.mkv",
     "{stream}：MP4 中的 FLAC 还是试验性的，很多播放器放不了", "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Kind::flacInMp4, true, "{stream}: ffmpeg puts FLAC into MP4 only as an experiment, and refuses without -strict -2",
     "give --fix or --output NAME.mkv",
     "{stream}：ffmpeg 只把 FLAC 作为试验放进 MP4，命令中没有 -strict -2 时它会拒绝",
     "选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Kind::languageInMp4, false,
     "{stream}: language '{language}' is not a three-letter ISO 639-2 code; MP4 stores 'und' instead",
     "give a code such as eng, chi, jpn[ with {field}]",
     "{stream}：语言“{language}”不是三个字母的 ISO 639-2 代码，MP4 会存成 und",
     "[在{field}中]选用 eng、chi、jpn 这样的代码"},
    {Kind::languageInMkv, false,
     "{stream}: language '{language}' is not a three-letter ISO 639-2 code; MKV players may not know it",
     "give a code such as eng, chi, jpn[ with {field}]",
     "{stream}：语言“{language}”不是三个字母的 ISO 639-2 代码，MKV 播放器可能不认识它",
     "[在{field}中]选用 eng、chi、jpn 这样的代码"},
    {Kind::titlesInMp4, false, "MP4 keeps track titles where few players and not ffprobe read them ({streams})",
     "if the titles matter, give --fix=all or --output NAME.mkv",
     "MP4 把轨道标题存在很少有播放器（也不是 ffprobe）读的地方（{streams}）",
     "如果标题要紧，选“修正后运行”，或把输出的扩展名改为 .mkv"},
    {Kind::streamRefused, true, "{stream}[ ({codec})]: ffmpeg cannot put it into {container}",
     "give --fix or --output NAME.{instead}", "{stream}[（{codec}）]：ffmpeg 不能把它放进 {container}",
     "选“修正后运行”，或把输出的扩展名改为 .{instead}"},
    {Kind::coverNotKept, true, "{stream}: {container} keeps no cover picture; it would be lost or become a plain stream",
     "give --fix (an MKV then takes the cover as an attachment) or --output NAME.{instead}",
     "{stream}：{container} 不能保存封面，封面会丢失或变成普通的流",
     "选“修正后运行”（MKV 把封面作为附件保存），或把输出的扩展名改为 .{instead}"},
    {Kind::languageNotKept, true, "{stream}: {container} keeps no language, so '{language}' would be lost",
     "give --fix or --output NAME.{instead}", "{stream}：{container} 不能保存语言，“{language}”会丢失",
     "选“修正后运行”，或把输出的扩展名改为 .{instead}"},
    {Kind::titleNotKept, true, "{stream}: {container} keeps no track title, so it would be lost",
     "give --fix or --output NAME.{instead}", "{stream}：{container} 不能保存轨道标题，标题会丢失",
     "选“修正后运行”，或把输出的扩展名改为 .{instead}"},
    {Kind::outputExists, true, "the output '{path}' exists",
     "give --overwrite to replace it, --output FILE for another name, or move it away",
     "输出文件已经存在：{path}", "替换它，换一个输出文件名，或把它移走"},
    {Kind::outputReplaced, false, "the output '{path}' exists and will be replaced (--overwrite)",
     "leave out --overwrite to keep it",
     "输出文件已经存在，将被替换：{path}", "要保留它，就不要选择替换"},
    {Kind::outputFolder, true, "the output '{path}' cannot be written: {folder}",
     "give --output FILE in a folder you can write to",
     "输出文件无法写入：{path}（{folder}）", "把输出文件放到可以写入的文件夹"},
    {Kind::commandTooLong, true, "the command is {length} characters long; cmd takes at most {limit}",
     "use shorter paths (move the files to a short folder, or give a short --output FILE)",
     "命令有 {length} 个字符，cmd 最多只接受 {limit} 个", "使用短一些的路径（把文件移到名字短的文件夹）"},
    {Kind::commandTooLongForCmd, false,
     "the command is {length} characters long; cmd takes at most {limit} (the window on Windows could not run it)",
     "use shorter paths",
     "命令有 {length} 个字符，cmd 最多只接受 {limit} 个（Windows 上的窗口无法运行它）", "使用短一些的路径"},
    {Kind::streamsLeftOut, false, "the output leaves out {streams} of input {input} '{path}'",
     "choose a job that maps them (see 'muxbrisk-cli jobs') if they are to be kept",
     "输出文件中没有视频 {path} 自带的{streams}", "要保留它们，选择映射这些流的项目"},
    {Kind::defaultAudioTwice, false, "{streams} are all marked default; players choose among them as they like",
     "choose a job that marks one audio track default (see 'muxbrisk-cli jobs')",
     "{streams}都标为默认，播放器会自己从中选一条", "选择只把一条音轨标为默认的项目"},
    {Kind::trackLonger, false, "input {input} '{path}' lasts {lasts} and the video {videoLasts}: the output will last {outputLasts}",
     "give [{field} ]a track no longer than the video",
     "{path} 长 {lasts}，视频只有 {videoLasts}：输出文件会长 {outputLasts}", "[为{field}]选择不比视频长的音轨或字幕"},
    {Kind::stylesLost, false, "{stream}: the {codec} subtitle becomes mov_text and loses its styles (positions, outlines, effects)",
     "give --fix=all to keep them: the output becomes MKV with the subtitle copied as it is",
     "{stream}：{codec} 字幕转为 mov_text 后会失去样式（位置、描边、特效）",
     "要保留样式，选“修正后运行”：输出改为 .mkv，字幕原样复制"},
    {Kind::outputNameTooLong, true, "the output's name is {length} bytes long as UTF-8; file systems take at most {nameLimit}: '{path}'",
     "give --output FILE with a shorter name", "输出文件名按 UTF-8 有 {length} 字节，文件系统最多只接受 {nameLimit} 字节：{path}",
     "换一个短一些的输出文件名"},
    {Kind::opusNeedsNewerFfmpeg, true,
     "{stream}: this ffmpeg ({detail}) puts Opus into MP4 only as an experiment, and refuses without -strict -2; "
     "ffmpeg {opusRelease} or newer takes it",
     "give --fix or --output NAME.mkv, or use ffmpeg {opusRelease} or newer",
     "{stream}：这个 ffmpeg（{detail}）只把 Opus 作为试验放进 MP4，命令中没有 -strict -2 时它会拒绝；"
     "ffmpeg {opusRelease} 或更新的版本可以",
     "选“修正后运行”，或把输出的扩展名改为 .mkv，或换用 ffmpeg {opusRelease} 或更新的版本"},
};

// What each cure does, in the order of CureKind.
struct CureText {
  CureKind kind;
  std::string_view english, chinese;
};
// describeCure indexes this array by the CureKind value, so its entries must follow that enum's
// order.
constexpr CureText kCureTexts[] = {
    {CureKind::container, "the output becomes '{path}'", "输出改为 .{instead}：{path}"},
    {CureKind::subtitleCodec, "{stream} is written as {codec}", "{stream}写成 {codec}"},
    {CureKind::stylesKept, "the output becomes '{path}', {stream} copied as it is with its styles",
     "输出改为 .mkv：{path}，{stream}原样复制，保留样式"},
    {CureKind::coverAttached, "the cover '{path}' goes into the MKV as an attachment ({detail})",
     "封面 {path} 作为附件（{detail}）放进 MKV"},
    {CureKind::charset, "ffmpeg reads input {input} '{path}' as {encoding} (-sub_charenc)",
     "让 ffmpeg 按 {encoding} 读字幕 {path}（-sub_charenc）"},
    {CureKind::language, "{stream} gets the language of its text, {code}", "{stream}的语言设为文字的语言 {code}"},
};

struct FolderText {
  FolderProblem problem;
  std::string_view english, chinese;
};
// Searched by problem rather than indexed; none gives empty text.
constexpr FolderText kFolderTexts[] = {
    {FolderProblem::none, "", ""},
    {FolderProblem::missing, "its folder does not exist", "它的文件夹不存在"},
    {FolderProblem::isFile, "what should be its folder is a file", "它的文件夹所在的地方是一个文件"},
    {FolderProblem::notWritable, "its folder cannot be written", "它的文件夹不能写入"},
};

// The languages a text's script tells.
struct LanguageName {
  std::string_view code, english, chinese;
};
// Only these codes get a spoken name; any other textLanguage is shown as the bare code.
constexpr LanguageName kLanguageNames[] = {
    {"chi", "Chinese", "中文"}, {"jpn", "Japanese", "日语"}, {"kor", "Korean", "韩语"}, {"rus", "Russian", "俄语"}};

struct TypeName {
  std::string_view type, chinese;
};
constexpr TypeName kTypeNames[] = {{"video", "视频"}, {"audio", "音频"}, {"subtitle", "字幕"}};

// A type missing from kTypeNames, e.g. "attachment", stays in English even in Chinese text.
std::string typeIn(const std::string& type, Language language) {
  if (language == Language::chinese)
    for (const TypeName& t : kTypeNames)
      if (t.type == type) return std::string(t.chinese);
  return type;
}

std::string streamIn(const StreamRef& s, Language language) {
  // English uses the zero-based index ("audio stream 0"); the Chinese form counts from one.
  if (language == Language::english) return s.type + " stream " + std::to_string(s.index);
  return "第" + std::to_string(s.index + 1) + "条" + typeIn(s.type, language) + "流";
}

// A length in seconds as a person reads it: "12.0 s" under a minute, else
// "m:ss" or "h:mm:ss".
std::string secondsIn(double seconds, Language language) {
  char text[32];
  // The bound is 59.95 because "%.1f" would round anything above it to "60.0".
  if (seconds < 59.95) {
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return std::string(text) + (language == Language::english ? " s" : " 秒");
  }
  // E.g. 3725.4 rounds to 3725 and prints "1:02:05". Only the under-a-minute form carries a unit.
  const long whole = std::lround(seconds);
  if (whole < 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

// A GBK fact in the language's encoding.
std::string gbkIn(const std::string& gbk, Language language) {
  // Paths and languages are held as GBK: English text converts them to UTF-8, while Chinese text
  // keeps the bytes.
  return language == Language::english ? platform::gbkToUtf8(gbk) : gbk;
}

// The value of a fact, or nullopt when the finding does not know it.
std::optional<std::string> fact(std::string_view name, const Finding& f, Language language) {
  const bool english = language == Language::english;
  // fieldNamed may find nothing. {field} is then unknown, while {given} falls back to a phrase for
  // the input.
  const core::Field* field = f.field.empty() ? nullptr : core::fieldNamed(f.field);
  auto fieldText = [&]() -> std::string {
    if (!field) return f.field;
    return english ? "--" + std::string(field->option) : "“" + std::string(field->label) + "”";
  };
  if (name == "field") return field ? std::optional(fieldText()) : std::nullopt;
  if (name == "given") return field ? fieldText() : english ? "the input" : "命令中的输入";
  if (name == "input") return std::to_string(f.input);
  if (name == "path") return gbkIn(f.path, language);
  if (name == "type") return typeIn(f.streamType, language);
  if (name == "files") {
    // Unknown when the field names no input kind, which drops any bracketed part using {files}.
    if (const core::InputKind* k = core::inputNamed(f.field)) return std::string(english ? k->english : k->chinese);
    return std::nullopt;
  }
  if (name == "stream") return streamIn(f.stream, language);
  if (name == "streams") {
    std::string list;
    for (const StreamRef& s : f.streams) list += (list.empty() ? "" : english ? ", " : "、") + streamIn(s, language);
    return list;
  }
  if (name == "codec") return f.codec.empty() ? std::nullopt : std::optional(f.codec);
  if (name == "map") return f.map;
  if (name == "language") return gbkIn(f.language, language);
  if (name == "encoding") return f.encoding;
  if (name == "candidates") {
    if (f.candidates.empty()) return std::nullopt;
    std::string list;
    for (size_t i = 0; i < f.candidates.size(); ++i)
      list += (i == 0 ? "" : i + 1 < f.candidates.size() ? (english ? ", " : "、") : english ? " or " : " 或 ") + f.candidates[i];
    return list;
  }
  if (name == "textLanguage") {
    for (const LanguageName& l : kLanguageNames)
      if (l.code == f.textLanguage)
        return english ? std::string(l.english) + " (" + f.textLanguage + ")"
                       : std::string(l.chinese) + "（" + f.textLanguage + "）";
    return f.textLanguage.empty() ? std::nullopt : std::optional(f.textLanguage);
  }
  if (name == "code") return f.textLanguage.empty() ? std::nullopt : std::optional(f.textLanguage);
  // E.g. a subtitleNotUtf8 finding whose encoding has no -sub_charenc name leaves {charset}
  // unknown. This drops the bracketed "give --fix ..." part of its fix text.
  if (name == "charset") {
    // What ffmpeg's -sub_charenc calls the encoding; only those it can be
    // told to read have one.
    for (const TextEncoding e : {TextEncoding::gb18030, TextEncoding::big5})
      if (f.encoding == encodingName(e)) return std::string(subCharencName(e));
    return std::nullopt;
  }
  if (name == "container") return f.container;
  if (name == "instead") return f.instead;
  // Details are held as UTF-8, the reverse of gbkIn, so Chinese text converts them to GBK.
  if (name == "detail") return english ? f.detail : platform::utf8ToGbk(f.detail);
  if (name == "folder") {
    for (const FolderText& t : kFolderTexts)
      if (t.problem == f.folder) return std::string(english ? t.english : t.chinese);
    return std::nullopt;
  }
  if (name == "length") return std::to_string(f.length);
  if (name == "limit") return std::to_string(kCmdLineLimit);
  if (name == "job") return std::to_string(f.job);
  if (name == "lasts") return secondsIn(f.lasts, language);
  if (name == "videoLasts") return secondsIn(f.videoLasts, language);
  if (name == "outputLasts") return secondsIn(f.outputLasts, language);
  if (name == "nameLimit") return std::to_string(kNameLimit);
  if (name == "opusRelease") return std::string(kOpusInMp4Release);
  // An unrecognised placeholder is unknown, so it prints empty and drops any bracketed part it
  // stands in.
  return std::nullopt;
}

// `text` with its facts filled in; `known` turns false when a fact is not
// known (it is then left empty).
std::string fill(std::string_view text, const Finding& f, Language language, bool& known) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A bracketed part is filled with its own flag: an unknown fact inside drops the whole part
    // but leaves the outer text known. E.g. "give {code}[ with {field}]" with no field gives "give
    // chi".
    if (text[i] == '[') {
      const size_t end = text.find(']', i);
      bool partKnown = true;
      const std::string part = fill(text.substr(i + 1, end - i - 1), f, language, partKnown);
      if (partKnown) out += part;
      i = end;
    } else if (text[i] == '{') {
      const size_t end = text.find('}', i);
      const auto value = fact(text.substr(i + 1, end - i - 1), f, language);
      if (value) out += *value;
      // The flag falls once and stays false, while the rest of the text is still filled.
      known = known && value.has_value();
      i = end;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Discards the flag, so an unknown fact outside brackets just prints empty.
std::string filled(std::string_view text, const Finding& f, Language language) {
  bool known = true;
  return fill(text, f, language, known);
}

}  // namespace

const std::vector<FindingText>& findingTexts() { return kTexts; }

// Indexes kTexts by the Kind value, so that table's order must match the enum.
const FindingText& findingText(Kind kind) { return kTexts[static_cast<size_t>(kind)]; }

std::string describe(const Finding& f, Language language) {
  const FindingText& t = findingText(f.kind);
  return filled(language == Language::english ? t.english : t.chinese, f, language);
}

std::string describeFix(const Finding& f, Language language) {
  const FindingText& t = findingText(f.kind);
  return filled(language == Language::english ? t.englishFix : t.chineseFix, f, language);
}

std::string describeCure(const Cure& c, Language language) {
  const CureText& t = kCureTexts[static_cast<size_t>(c.kind)];
  // A cure's facts are a Finding, so cures fill the same placeholders as findings.
  return filled(language == Language::english ? t.english : t.chinese, c.facts, language);
}

bool isError(const Finding& f) { return findingText(f.kind).error; }

bool anyError(const std::vector<Finding>& found) {
  for (const Finding& f : found)
    if (isError(f)) return true;
  return false;
}

std::string report(const std::vector<Finding>& found) {
  std::string text;
  int errors = 0, warnings = 0;
  for (const Finding& f : found) {
    const bool error = isError(f);
    (error ? errors : warnings)++;
    text += std::string(error ? "error: " : "warning: ") + describe(f, Language::english) + "; fix: " +
            describeFix(f, Language::english) + "\n";
  }
  // Chooses singular or plural per count, e.g. "1 error, 0 warnings".
  text += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
          (warnings == 1 ? " warning\n" : " warnings\n");
  return text;
}

}  // namespace media
