#pragma once
// The pre-flight check's findings as a model: what kind of trouble, the facts
// it names, and whether it is an error or a warning. The texts that tell a
// person about a finding, with its fix, come from one table in two languages
// (finding_texts.h).
#include <string>
#include <vector>

#include "media/ffmpeg_version.h"
#include "media/probe.h"
#include "media/text_encoding.h"

namespace media {

enum class Kind {
  refused,                 // the command was not composed: `detail` says why
  needsShell,              // the line cannot be split without the shell: `detail`
  notGiven,                // a file box the job needs is empty: `field`
  noInputOrOutput,         // the command names no -i or no output
  noExtension,             // the output `path` has no extension to choose its container by
  outputIsInput,           // the output `path` is input `input`
  inputMissing,            // `input` (`path`, `field` when a box gave it) is not there
  inputUnreadable,         // ffprobe cannot read `input`: `detail` is its message
  wrongKind,               // `input` in box `field` has no stream of `streamType`
  subtitleConverted,       // text subtitle `input` is `encoding`, not UTF-8; the run converts it
  subtitleNotUtf8,         // the same where nothing converts it (the window's batch file)
  subtitleUnknownText,     // text subtitle `input`: no telling its encoding; `candidates` it may be
  subtitleLanguage,        // `stream`, from a subtitle whose text is in `textLanguage`, is set to `language`; `field`
  emptyMap,                // `map` matches nothing; `field` is the box of its input, if any
  movTextInMkv,            // `stream`
  coverInMkv,              // `stream`
  textSubtitlesInMp4,      // `stream`, `codec`
  pgsInMp4,                // `stream`
  flacInMp4Experimental,   // `stream`, with -strict -2
  flacInMp4,               // `stream`, without it
  languageInMp4,           // `stream`, `language`; `field` the language box, if any
  languageInMkv,           // the same for MKV
  titlesInMp4,             // `streams`
  streamRefused,           // `stream` (`codec`, if known) cannot go into `container`; `instead`
  coverNotKept,            // `stream`, a cover, is lost in `container`; `instead`
  languageNotKept,         // `stream`'s `language` is lost in `container`; `instead`
  titleNotKept,            // `stream`'s title is lost in `container`; `instead`
  outputExists,            // `path` is the output
  outputReplaced,          // `path`, replaced as asked (--overwrite)
  outputFolder,            // `path` cannot be written: `folder` says why
  commandTooLong,          // `length`: cmd of this build could not run it
  commandTooLongForCmd,    // `length`: only the Windows build's cmd could not
  streamsLeftOut,          // the output leaves out `streams` (audio, subtitles) of the video `input` (`path`)
  defaultAudioTwice,       // `streams`, audio of the output, are all marked default by the command
  trackLonger,             // `input` (`path`, `field`) lasts `lasts`, the video `videoLasts`: the output `outputLasts`
  stylesLost,              // `stream`, `codec` (ass, ssa) made mov_text, loses its styles
  outputNameTooLong,       // the output `path`'s name is `length` bytes as UTF-8
  opusNeedsNewerFfmpeg,    // `stream`, Opus into MP4, which the ffmpeg on hand (`detail`) refuses
};

// Why the output's folder cannot take a new file.
enum class FolderProblem { none, missing, isFile, notWritable };

// A stream of the output: its type as ffprobe names it and its index among
// the streams of that type.
struct StreamRef {
  std::string type;
  int index = 0;
};

struct Finding {
  Kind kind{};
  // The facts the finding names; which ones, its kind says.
  std::string field;       // a placeholder ("{a1}", "{al1}"), or empty
  int input = -1;          // a -i index
  std::string path;        // GBK
  std::string streamType;  // the kind of stream a box's file must hold
  StreamRef stream;
  std::vector<StreamRef> streams;
  std::string codec;
  std::string map;
  std::string language;    // GBK
  std::string encoding;    // a text encoding's name ("GBK/GB18030")
  std::vector<std::string> candidates;  // encodings' names, the likeliest first
  std::string textLanguage;  // the language a text is written in (ISO 639-2)
  std::string container;   // a container as a person calls it ("WebM")
  std::string instead;     // the output extension to use instead ("mkv")
  std::string detail;      // UTF-8, in the words of whoever gave it
  FolderProblem folder = FolderProblem::none;
  size_t length = 0;
  int job = 0;
  double lasts = 0, videoLasts = 0, outputLasts = 0;  // seconds
};

// Whether the finding stops a run (an error) or only warns.
bool isError(const Finding& f);
bool anyError(const std::vector<Finding>& found);

// The limit of a command line in cmd.
inline constexpr size_t kCmdLineLimit = 8191;

// The longest file name (its last part, as UTF-8 bytes) file systems take.
inline constexpr size_t kNameLimit = 255;

// An added track may outlast the video by this many seconds before the check
// names it: audio frames and subtitle cues seldom end with the last picture.
inline constexpr double kLongerBy = 1.0;

// A file box of the job: its placeholder ("{v}", "{a1}"), the path it holds
// (GBK; empty when not given) and whether the template names it.
struct Box {
  std::string field;
  std::string path;
  bool used = false;
};

// What the check looks at, gathered by the caller.
struct CheckFacts {
  int job = 0;
  std::vector<Box> boxes;               // the job's file boxes, in order
  std::vector<std::string> args;        // the command's arguments after the program
  std::vector<bool> inputExists;        // per -i input
  std::vector<Probe> probes;            // per -i input (not readable when missing)
  std::vector<TextDetection> encodings;  // per -i input: a text subtitle's encoding, else utf8
  bool convertsEncodings = false;       // the run reads other encodings of text subtitles itself
  bool verifiesOutput = false;          // the run keeps only an output as intended (a cover MKV
                                        // makes a plain track is then an error)
  bool outputExists = false;
  std::vector<bool> inputIsOutput;      // per -i input: the same file as the output
  bool overwrite = false;               // the user chose to replace an existing output
  FolderProblem outputFolder = FolderProblem::none;
  size_t cmdLength = 0;                 // the command as cmd's batch file holds it
  bool windows = false;                 // this build runs commands through cmd
  FfmpegVersion ffmpeg;                 // the ffmpeg that will run the command, when known
};

struct FfmpegArgs;
struct Plan;

// Whether the command has ffmpeg read text subtitle `input`, of `encoding`,
// as what it is: -sub_charenc names the encoding before its -i and no stream
// of it is copied (a copy keeps the bytes as they are, whatever ffmpeg was
// told to read).
bool readAsItIs(const FfmpegArgs& args, const Plan& plan, size_t input, TextEncoding encoding);

// The findings, in the order a person should read them.
std::vector<Finding> findings(const CheckFacts& facts);

}  // namespace media
