#pragma once
// A run's output is written to a temporary name beside it and takes the
// output's name only once ffmpeg has succeeded and ffprobe finds in it the
// streams the command meant: what the console program's run and batch and
// the window's 运行 share. Paths are GBK.
#include <string>
#include <string_view>
#include <vector>

#include "media/check.h"
#include "media/ffmpeg_plan.h"
#include "media/verify.h"

namespace media {

// "DIR/NAME_out.mkv" -> "DIR/NAME_out.muxbrisk-part-5f3a9c1e.mkv": the same
// folder (so the rename stays on one volume) and extension (ffmpeg picks the
// container by it), a random part so two runs never share one; the name is
// cut to fit the file system's 255 bytes (fitName).
std::string partialNameFor(const std::string& output);

// File systems take names of at most 255 bytes (UTF-8, on Linux) or 255
// UTF-16 units (Windows; never more than the UTF-8 bytes): `name` (GBK, no
// folder), cut between whole characters so that `added` more bytes fit
// beside it.
std::string fitName(const std::string& name, size_t added);

// Whether a file name (without folder) is such a temporary name.
bool isPartialName(std::string_view name);

// What ffprobe found in a finished temporary file.
struct Verified {
  enum class Result {
    matches,     // the streams are the intended ones
    missing,     // there is no such file
    unreadable,  // ffprobe cannot read it
    differs,     // its streams are not the intended ones
  };
  Result result = Result::missing;
  std::string detail;           // UTF-8: ffprobe's error when unreadable
  std::vector<VerifyRow> rows;  // the comparison, when ffprobe read it
};

// Reads the finished temporary file `partial` with `prober` and compares its
// streams with `plan` (the streams of an output in `container`). A plan
// without streams (a command without -map lets ffmpeg pick them) asks only
// for a readable file that holds at least one stream. Anything but a match
// removes the temporary file.
Verified verifyPartial(const std::string& partial, const Plan& plan, Container container, Prober& prober);

}  // namespace media
