#pragma once
// What an ffmpeg command line asks for, read from its arguments: the inputs,
// the maps, and for each output stream the codec, language, title and
// disposition it is meant to get. The templates' ffmpeg options only; an
// option this reader does not know is taken to have a value.
#include <optional>
#include <string>
#include <vector>

#include "media/probe.h"

namespace media {

// An option with a stream specifier: "-c:s mov_text" is {"s", "mov_text"}.
struct SelectorOption {
  std::string selector;
  std::string value;
  size_t at = 0;  // the option's index among the arguments (its value follows)
};

struct FfmpegArgs {
  std::vector<std::string> inputs;  // the -i files, in order
  std::vector<size_t> inputsAt;     // the index of each among the arguments
  std::vector<std::string> maps;    // the -map values, in order
  std::vector<size_t> mapsAt;       // the index of each "-map" among the arguments
  // Per input: the -sub_charenc given before its -i (since the one before),
  // or empty.
  std::vector<std::string> charsets;
  std::vector<std::string> attachments;  // the -attach files, in order
  std::vector<SelectorOption> codecs;   // -c, -codec, -c:v ... in order
  std::vector<SelectorOption> metadata; // -metadata:s:STREAMS key=value (without "s:")
  std::vector<SelectorOption> dispositions;
  bool overwrite = false;           // -y
  std::vector<size_t> keepAt;       // where each -n (never overwrite) stands among the arguments
  bool experimental = false;        // -strict -2 or experimental
  bool shortest = false;            // -shortest: the output ends with its shortest stream
  std::string output;               // the last argument
  size_t outputAt = 0;              // its index among the arguments
};

// Reads the arguments after the program's name; nullopt when they name no
// input or no output.
std::optional<FfmpegArgs> readFfmpegArgs(const std::vector<std::string>& args);

// The -i index a map takes its streams from ("1:a" -> 1), or -1 (also for
// more digits than any command has inputs).
int inputOfMap(const std::string& map);

enum class Container { unknown, matroska, mp4 };

// The output container by the output's extension.
Container containerOf(const std::string& output);
const char* containerName(Container c);

// One stream of the output as the command means it.
struct PlannedStream {
  int input = 0;          // which -i
  int inputStream = 0;    // its index there
  std::string type;       // "video", "audio", "subtitle", ...
  std::string codec;      // as ffprobe would name it
  bool copied = false;
  std::string language, title;
  int isDefault = -1;     // -1: the command does not say
  bool attachedPic = false;
  bool dispositionSet = false;
  // An -attach file (type "attachment"; `input` is then -1): its mimetype
  // tag. ffprobe reads an image attached to an MKV back as a video stream
  // marked attached_pic (probedType).
  std::string mimetype;
};

// The type ffprobe gives a planned stream in the output: "video" for an
// image attachment, else its type.
std::string probedType(const PlannedStream& s);

// The codec ffprobe names for an image of this mimetype ("mjpeg" for
// "image/jpeg"), and back; empty for any other.
std::string codecOfMimetype(const std::string& mimetype);
std::string mimetypeOfCodec(const std::string& codec);

struct Plan {
  std::vector<PlannedStream> streams;
  // Maps that name streams an input does not have: the map's text.
  std::vector<std::string> emptyMaps;
  // Streams that a track's metadata or disposition names by type ("s:0")
  // while no planned stream is one: the type and the option.
  struct Unmatched {
    std::string type;    // "subtitle"
    std::string option;  // "-metadata:s:s:0"
  };
  std::vector<Unmatched> unmatched;
};

// The output streams, given what ffprobe says of each input (by -i order).
// Without any -map ffmpeg picks streams itself; the plan is then empty.
Plan planOutput(const FfmpegArgs& args, const std::vector<Probe>& inputs);

}  // namespace media
