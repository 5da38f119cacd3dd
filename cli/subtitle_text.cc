#include "cli/subtitle_text.h"

#include <algorithm>

#include "cli/output_place.h"
#include "media/text_encoding.h"
#include "platform/child_process.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/path.h"

namespace cli {

namespace {

using media::TextEncoding;

// Whether the command copies any subtitle stream of input `input` as it is
// (ffmpeg then never decodes it, and -sub_charenc does nothing).
bool copiesSubtitlesOf(const media::FfmpegArgs& args, const std::vector<media::Probe>& probes, int input) {
  const media::Plan plan = media::planOutput(args, probes);
  // Without -map ffmpeg picks the streams; the plan is empty, so go by the
  // codec options alone.
  if (plan.streams.empty()) {
    for (const media::SelectorOption& c : args.codecs)
      if ((c.selector.empty() || c.selector[0] == 's') && c.value == "copy") return true;
    return false;
  }
  return std::any_of(plan.streams.begin(), plan.streams.end(), [&](const media::PlannedStream& s) {
    return s.input == input && s.type == "subtitle" && s.copied;
  });
}

// The copy's name: the output's with the mark of a temporary file and the
// subtitle's own extension.
std::string copyNameFor(const std::string& output, const std::string& subtitle) {
  const size_t dot = subtitle.rfind('.');
  const size_t cut = subtitle.find_last_of(platform::kPathSeparator);
  const std::string ext = dot == std::string::npos || (cut != std::string::npos && dot < cut) ? ".srt" : subtitle.substr(dot);
  const size_t outCut = output.find_last_of(platform::kPathSeparator);
  size_t outDot = output.rfind('.');
  if (outDot == std::string::npos || (outCut != std::string::npos && outDot < outCut)) outDot = output.size();
  return media::partialNameFor(output.substr(0, outDot) + ext);
}

// A UTF-8 copy of `path` at `copy`: converted here (UTF-16, GBK), or by
// ffmpeg decoding it with -sub_charenc and writing it again in its own
// format.
bool makeCopy(const std::string& path, const std::string& copy, TextEncoding encoding, const media::Probe& probe,
              std::string& error) {
  if (!media::subCharencName(encoding).empty() && encoding != TextEncoding::gb18030) {
    const bool ass = probe.format.count("format_name") && probe.format.at("format_name") == "ass";
    const std::string charenc(media::subCharencName(encoding));
    const auto run = platform::runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-sub_charenc", charenc, "-i", path,
                                         "-map", "0:s:0", "-c:s", ass ? "ass" : "srt", "-f", ass ? "ass" : "srt", copy},
                                        [](std::string_view) {});
    if (run.started && run.exitCode == 0) return true;
    platform::deleteFile(copy);
    error = "ffmpeg cannot convert the " + std::string(media::encodingName(encoding)) + " subtitle '" +
            platform::gbkToUtf8(path) + "' to UTF-8: " + run.errors;
    return false;
  }
  const auto bytes = platform::readFile(path);
  bool converted = false;
  const std::string utf8 = bytes ? media::toUtf8(*bytes, encoding, converted) : "";
  const std::string_view pieces[] = {utf8};
  if (converted && platform::writeFile(copy, pieces)) return true;
  platform::deleteFile(copy);
  error = "cannot write a UTF-8 copy of the subtitle '" + platform::gbkToUtf8(path) + "' as '" +
          platform::gbkToUtf8(copy) + "'";
  return false;
}

}  // namespace

SubtitleFix readableSubtitles(const Preflight& p, const media::FfmpegArgs& args, const std::string& output) {
  SubtitleFix fix{p.argv, args.outputAt + 1, {}, {}};
  // From the last input to the first, so that the indices of the earlier
  // ones stay as they are.
  for (size_t i = std::min(p.encodings.size(), args.inputs.size()); i-- > 0;) {
    // Only what the check told with confidence is converted; the rest is
    // its error.
    const TextEncoding encoding = p.encodings[i].encoding;
    if (media::readByFfmpeg(p.encodings[i]) || encoding == TextEncoding::unknown) continue;
    const size_t pathAt = args.inputsAt[i] + 1;  // in argv, after the program's name
    const std::string_view charenc = media::subCharencName(encoding);
    if (!charenc.empty() && !copiesSubtitlesOf(args, p.probes, static_cast<int>(i))) {
      const std::string before[] = {"-sub_charenc", std::string(charenc)};
      fix.argv.insert(fix.argv.begin() + static_cast<long>(pathAt) - 1, std::begin(before), std::end(before));
      if (fix.outputAt > pathAt) fix.outputAt += 2;
      continue;
    }
    const std::string copy = copyNameFor(output, args.inputs[i]);
    const media::Probe none;
    if (!makeCopy(args.inputs[i], copy, encoding, i < p.probes.size() ? p.probes[i] : none, fix.error)) {
      for (const std::string& c : fix.copies) platform::deleteFile(c);
      fix.copies.clear();
      fix.claims.clear();
      return fix;
    }
    fix.copies.push_back(copy);
    fix.claims.emplace_back(copy);
    fix.argv[pathAt] = copy;
  }
  return fix;
}

}  // namespace cli
