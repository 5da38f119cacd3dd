// Pairing a folder's files with its videos by name.
#include "cli/sidecars.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

std::string describe(const std::vector<Episode>& episodes) {
  std::string text;
  for (const Episode& e : episodes) {
    text += e.video + ":";
    for (const Sidecar& s : e.subtitles)
      text += " s=" + s.name + (s.language.empty() ? "" : "/" + s.language) + (s.forced ? "/forced" : "") +
              (s.script == Script::simplified ? "/simplified" : s.script == Script::traditional ? "/traditional" : "") +
              (s.note.empty() ? "" : "/" + s.note);
    for (const Sidecar& a : e.audios) text += " a=" + a.name + (a.language.empty() ? "" : "/" + a.language);
    if (!e.cover.empty()) text += " c=" + e.cover;
    text += "\n";
  }
  return text;
}

TEST(PairEpisodes, TakesTheFilesThatShareAVideosName) {
  struct Case {
    std::vector<std::string> names;
    std::string episodes;
  };
  const Case cases[] = {
      {{"ep1.mkv", "ep1.srt", "ep1.eng.srt", "ep1.chi.forced.srt", "ep1.ac3", "ep1.jpg"},
       "ep1.mkv: s=ep1.chi.forced.srt/chi/forced s=ep1.eng.srt/eng s=ep1.srt a=ep1.ac3 c=ep1.jpg\n"},
      // ep1's files are not ep10's; a lone cover serves every video without its own.
      {{"ep10.mp4", "ep1.mp4", "ep10.ass", "ep1.SRT", "cover.jpg", "ep10.png"},
       "ep1.mp4: s=ep1.SRT c=cover.jpg\nep10.mp4: s=ep10.ass c=ep10.png\n"},
      // Outputs of earlier runs, other files and folders' worth of names.
      {{"a.mkv", "a_out.mkv", "a.txt", "a.nfo", "b.dts", "a.Forced.ENG.srt", "a.pt-BR.srt"},
       "a.mkv: s=a.Forced.ENG.srt/forced s=a.pt-BR.srt/por\n"},
      {{"x.srt", "cover.jpg"}, ""},
      {{"我的 影片.ts", "我的 影片.chi.ass", "我的 影片.eac3"}, "我的 影片.ts: s=我的 影片.chi.ass/chi a=我的 影片.eac3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    EXPECT_EQ(describe(pairEpisodes(c.names)), c.episodes);
  }
}

// Language tags as releases write them: Chinese by script, two-letter codes,
// forced, and the notes of subtitles for the deaf and hard of hearing.
TEST(PairEpisodes, ReadsTheTagsReleasesUse) {
  struct Case {
    std::string name;
    std::string sidecar;  // as describe() gives it
  };
  const Case cases[] = {
      {"ep.chs.srt", "s=ep.chs.srt/chi/simplified"},        {"ep.sc.ass", "s=ep.sc.ass/chi/simplified"},
      {"ep.zh-Hans.srt", "s=ep.zh-Hans.srt/chi/simplified"}, {"ep.GB.srt", "s=ep.GB.srt/chi/simplified"},
      {"ep.cht.srt", "s=ep.cht.srt/chi/traditional"},       {"ep.tc.srt", "s=ep.tc.srt/chi/traditional"},
      {"ep.zh-Hant.srt", "s=ep.zh-Hant.srt/chi/traditional"}, {"ep.big5.srt", "s=ep.big5.srt/chi/traditional"},
      {"ep.zh.srt", "s=ep.zh.srt/chi"},                     {"ep.en.srt", "s=ep.en.srt/eng"},
      {"ep.eng.sdh.srt", "s=ep.eng.sdh.srt/eng/SDH"},       {"ep.en.cc.srt", "s=ep.en.cc.srt/eng/CC"},
      {"ep.chs.forced.srt", "s=ep.chs.forced.srt/chi/forced/simplified"},
      {"ep.ja.srt", "s=ep.ja.srt/jpn"},                     {"ep.fra.srt", "s=ep.fra.srt/fre"},
      {"ep.x.srt", "s=ep.x.srt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describe(pairEpisodes({"ep.mkv", c.name})), "ep.mkv: " + c.sidecar + "\n");
  }
}

}  // namespace
}  // namespace cli
