// Reading what a command asks of ffmpeg, against inputs described as ffprobe
// describes them, and the verification table over an output's description.
#include "media/ffmpeg_plan.h"

#include <gtest/gtest.h>

#include "media/verify.h"

namespace cli {
namespace {

// ffprobe's flat text for a video with an audio stream (and subtitles).
const media::Probe kVideo = media::parseFlat(
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mpeg4\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n"
    "streams.stream.1.tags.language=\"und\"\nformat.duration=\"2.000\"\n");
// The title tag holds backslash-escaped quotes, which the first case expects back plain, as say
// "hi".
const media::Probe kVideoWithSubtitles = media::parseFlat(
    "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mpeg4\"\n"
    "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\n"
    "streams.stream.2.codec_type=\"subtitle\"\nstreams.stream.2.codec_name=\"subrip\"\n"
    "streams.stream.2.tags.title=\"say \\\"hi\\\"\"\nformat.format_name=\"matroska,webm\"\n");
// One untagged audio stream, so its language and title stay empty unless a -metadata option sets
// them.
const media::Probe kAc3 = media::parseFlat("streams.stream.0.codec_type=\"audio\"\nstreams.stream.0.codec_name=\"ac3\"\n");

// Renders a plan as one comparable string: per stream "input:stream type codec", " copy" when
// copied, "[language|title]", then " default" or " not-default" only when isDefault is 1 or 0, and
// " cover" for an attached picture; after them come the empty maps and the options that met no
// stream. For example, "1:0 audio ac3 copy [chi|T] default".
std::string describe(const media::Plan& plan) {
  std::string text;
  for (const media::PlannedStream& s : plan.streams)
    text += std::to_string(s.input) + ":" + std::to_string(s.inputStream) + " " + s.type + " " + s.codec +
            (s.copied ? " copy" : "") + " [" + s.language + "|" + s.title + "]" +
            (s.isDefault == 1 ? " default" : s.isDefault == 0 ? " not-default" : "") + (s.attachedPic ? " cover" : "") +
            "\n";
  for (const std::string& m : plan.emptyMaps) text += "empty " + m + "\n";
  for (const media::Plan::Unmatched& u : plan.unmatched) text += "meant " + u.type + " " + u.option + "\n";
  return text;
}

// Splits on single spaces only, with no quoting, so no argument can hold a space. A run of spaces
// yields no empty words: in "-y  -i", the second space gives end == at and is skipped.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  for (size_t at = 0; at < line.size();) {
    size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) out.emplace_back(line.substr(at, end - at));
    // Past the last word, at becomes size() + 1, which ends the loop.
    at = end + 1;
  }
  return out;
}

// Each case's inputs are given in the order of its -i options, so a vector position is the input
// number that maps and plan lines use.
TEST(PlanOutput, FollowsMapsCodecsMetadataAndDispositions) {
  struct Case {
    std::string args;
    std::vector<media::Probe> inputs;
    std::string plan;
  };
  // The expected plans show that a stream with no codec option is neither copied nor given a codec
  // (the "video  [|]" of -map 0 with only -c:a). A -c:s naming a codec replaces subrip and drops "
  // copy". "-disposition:0" addresses the first output stream, here the picture mapped first.
  const Case cases[] = {
      {"-y -i v.mkv -i a.ac3 -map 0:v -map 1:a -map 0:s -metadata:s:a:0 language=chi -metadata:s:a:0 title=T "
       "-metadata:s:s:0 language=eng -c:v copy -c:a copy -c:s copy -disposition:a:0 default o.mkv",
       {kVideoWithSubtitles, kAc3},
       "0:0 video mpeg4 copy [|]\n1:0 audio ac3 copy [chi|T] default\n0:2 subtitle subrip copy [eng|say \"hi\"]\n"},
      // A map without a match, and one that may have none.
      {"-i v.mp4 -i a.ac3 -map 0:v -map 1:a -map 0:s -map 0:s? -c copy o.mp4", {kVideo, kAc3},
       "0:0 video mpeg4 copy [|]\n1:0 audio ac3 copy [|]\nempty 0:s\n"},
      {"-i v.mp4 -i s.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text o.mp4",
       {kVideo, media::parseFlat("streams.stream.0.codec_type=\"subtitle\"\nstreams.stream.0.codec_name=\"subrip\"\n")},
       "0:0 video mpeg4 copy [|]\n0:1 audio aac copy [und|]\n1:0 subtitle mov_text [|]\n"},
      {"-i v.mp4 -i c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y o.mp4",
       {kVideo, media::parseFlat("streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n")},
       "1:0 video mjpeg copy [|] not-default cover\n0:0 video mpeg4 copy [|]\n0:1 audio aac copy [und|]\n"},
      {"-i v.mp4 -map 0 -c:a flac o.mkv", {kVideo}, "0:0 video  [|]\n0:1 audio flac [und|]\n"},
      {"-i v.mp4 -i a.ac3 -map 3 o.mkv", {kVideo, kAc3}, "empty 3\n"},
      // A picture given as the subtitle: the track's language and title name
      // a subtitle stream that no map brings.
      {"-i v.mp4 -i c.jpg -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text -metadata:s:s:0 language=eng "
       "-metadata:s:s:0 title=T -disposition:a:1 default o.mp4",
       {kVideo, media::parseFlat("streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n")},
       "0:0 video mpeg4 copy [|]\n0:1 audio aac copy [und|]\n1:0 video mjpeg copy [|]\n"
       "meant subtitle -metadata:s:s:0\nmeant audio -disposition:a:1\n"},
      // Indexes too long for any number: nothing matches, nothing throws.
      {"-i v.mp4 -map 99999999999999999999 o.mkv", {kVideo}, "empty 99999999999999999999\n"},
      {"-i v.mp4 -map 0:a:99999999999999999999 -map 0:99999999999999999999 o.mkv", {kVideo},
       "empty 0:a:99999999999999999999\nempty 0:99999999999999999999\n"},
  };
  for (const Case& c : cases) {
    // Labels every failure with the command, since all cases share one assertion site.
    SCOPED_TRACE(c.args);
    auto args = media::readFfmpegArgs(words(c.args));
    // A command that cannot be read ends the whole test, not just this case.
    ASSERT_TRUE(args);
    EXPECT_EQ(describe(media::planOutput(*args, c.inputs)), c.plan);
  }
  // Neither a command without any -i nor one whose input has no output file after it is read as a
  // command.
  EXPECT_FALSE(media::readFfmpegArgs(words("-y -map 0")));
  EXPECT_FALSE(media::readFfmpegArgs(words("-i a.mkv")));
}

// The plan puts the cover first, then the mpeg4 video and the aac audio, as the -map order gives.
TEST(VerifyOutput, ComparesWhatTheCommandMeantWithWhatIsThere) {
  auto args = media::readFfmpegArgs(words("-i v.mp4 -i c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y o.mp4"));
  ASSERT_TRUE(args);
  const media::Plan plan = media::planOutput(
      *args, {kVideo, media::parseFlat("streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n")});
  // MP4 gives the cover back after the tracks.
  const media::Probe mp4 = media::parseFlat(
      "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mpeg4\"\n"
      "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\nstreams.stream.1.tags.language=\"und\"\n"
      "streams.stream.2.codec_type=\"video\"\nstreams.stream.2.codec_name=\"mjpeg\"\n"
      "streams.stream.2.disposition.attached_pic=1\nformat.format_name=\"mov\"\n");
  // The cover planned first comes back last, with attached_pic set, and every row still matches.
  // The table is streamed only as the failure message.
  EXPECT_TRUE(allMatch(verifyOutput(plan, mp4, media::Container::mp4))) << verifyTable(verifyOutput(plan, mp4, media::Container::mp4));
  // MKV makes it a plain track, and a missing stream shows too.
  const media::Probe mkv = media::parseFlat(
      "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n"
      "streams.stream.1.codec_type=\"video\"\nstreams.stream.1.codec_name=\"mpeg4\"\nformat.format_name=\"matroska\"\n");
  // One row per planned stream, in plan order.
  const auto rows = verifyOutput(plan, mkv, media::Container::matroska);
  ASSERT_EQ(rows.size(), 3u);
  // The cover meets an mjpeg track with no attached_pic.
  EXPECT_FALSE(rows[0].matches);
  EXPECT_TRUE(rows[1].matches);
  // The planned aac stream is not in the output.
  EXPECT_EQ(rows[2].actual, "(missing)");
  // A row that does not match is marked DIFFERS in the table.
  EXPECT_NE(verifyTable(rows).find("DIFFERS"), std::string::npos);
}

// ffmpeg puts a picture given as the subtitle into the output as a video
// track: every mapped stream is there, the subtitle the command names is not.
TEST(VerifyOutput, AStreamTheTrackOptionsNameButNoMapBringsIsMissing) {
  // -map 1 brings the jpg as a video stream, so -c:s and the s:s:0 metadata name no stream the
  // maps bring.
  auto args = media::readFfmpegArgs(words("-i v.mp4 -i c.jpg -map 0:v -map 0:a -map 1 -c:v copy -c:a copy "
                                          "-c:s mov_text -metadata:s:s:0 language=eng o.mp4"));
  ASSERT_TRUE(args);
  const media::Plan plan = media::planOutput(
      *args, {kVideo, media::parseFlat("streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mjpeg\"\n")});
  const media::Probe made = media::parseFlat(
      "streams.stream.0.codec_type=\"video\"\nstreams.stream.0.codec_name=\"mpeg4\"\n"
      "streams.stream.1.codec_type=\"audio\"\nstreams.stream.1.codec_name=\"aac\"\nstreams.stream.1.tags.language=\"und\"\n"
      "streams.stream.2.codec_type=\"video\"\nstreams.stream.2.codec_name=\"mjpeg\"\nformat.format_name=\"mov\"\n");
  // Three rows for the mapped streams and a fourth for the option whose stream is absent.
  const auto rows = verifyOutput(plan, made, media::Container::mp4);
  ASSERT_EQ(rows.size(), 4u) << verifyTable(rows);
  EXPECT_TRUE(rows[0].matches && rows[1].matches && rows[2].matches) << verifyTable(rows);
  // The intended text names the stream type and the option that asked for it.
  EXPECT_EQ(rows[3].intended, "subtitle (-metadata:s:s:0)");
  EXPECT_EQ(rows[3].actual, "(missing)");
  EXPECT_FALSE(allMatch(rows));
}

}  // namespace
}  // namespace cli
