#pragma once
// The pre-flight check of a composed command, shared by the console program
// (check, run, batch) and the window (before 运行): the command split into its
// arguments as the shell would, its inputs looked at and probed, and the
// findings.
#include <optional>
#include <string>
#include <vector>

#include "media/findings.h"
#include "media/probe.h"

namespace media {

// Reads media files for the check: ffprobe (FfprobeProber), or a scripted
// stand-in in the suites.
class Prober {
 public:
  virtual ~Prober() = default;
  // Whether the prober can be run at all.
  virtual bool available() = 0;
  // What it says of a file (GBK path).
  virtual Probe probe(const std::string& path) = 0;
  // The text ffmpeg reads from a text subtitle (GBK path) of `format`
  // ("srt", "ass"), written again in that format as UTF-8; nullopt when it
  // reads none.
  virtual std::optional<std::string> subtitleText(const std::string& path, const std::string& format);
  // The ffmpeg that runs the commands, when known.
  virtual FfmpegVersion ffmpeg() { return {}; }
};

// ffprobe, found as the programs' runs find ffmpeg: on Windows in the
// program's folder first, then on the PATH; on Linux on the PATH.
class FfprobeProber : public Prober {
 public:
  // With `stop`, a probe running when it turns true is ended.
  explicit FfprobeProber(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}
  bool available() override;
  Probe probe(const std::string& path) override;
  std::optional<std::string> subtitleText(const std::string& path, const std::string& format) override;
  // ffmpeg -version, read once for the program's life.
  FfmpegVersion ffmpeg() override;

 private:
  bool found_ = false;
  const std::atomic<bool>* stop_ = nullptr;
};

// A composed command and what it was composed from.
struct Subject {
  int job = 0;
  std::vector<Box> boxes;   // the job's file boxes
  std::string command;      // GBK, composed for this build's shell
  size_t cmdLength = 0;     // the command as cmd's batch file holds it
  bool overwrite = false;   // an existing output is to be replaced: only a warning
  // The run reads text subtitles of other encodings itself (the console
  // program's run and batch); the window's batch file does not.
  bool convertsEncodings = false;
  // The run verifies the output and keeps it only when it is as intended
  // (the console program's run and batch): what a container would not keep
  // is then an error, as the output would be removed.
  bool verifiesOutput = false;
};

struct Checked {
  std::vector<std::string> argv;  // the program and its arguments (GBK); empty when the line cannot be split
  std::vector<Probe> probes;      // per -i input
  std::vector<TextDetection> encodings;  // per -i input: a text subtitle's encoding, else utf8
  std::vector<Finding> found;
};

Checked check(const Subject& subject, Prober& prober);

// The encoding of a text subtitle file (one ffprobe reads as srt or ass);
// utf8 for every other file. For UTF-16 with its mark, which ffmpeg's own
// demuxers turn into UTF-8 (some versions cutting a line's first character
// that is not ASCII), the prober's ffmpeg reads the file and the detection
// says whether every character outside ASCII came through.
TextDetection subtitleEncoding(const std::string& path, const Probe& probe, Prober& prober);

// Why the output's folder cannot take a new file.
FolderProblem folderProblem(const std::string& output);

}  // namespace media
