// Command composition: the job's template from the file with the fifteen
// placeholders replaced in their order.
#include "app/app_fixture.h"
#include "core/shell_syntax.h"

namespace app::testing {
namespace {

TEST_F(AppTest, CoverJobComposesTheDocumentedCommand) {
  session({[&] {
    pick(jobCombo, 0);
    // The answer to a file dialog is queued before the click that opens it, so each pick button
    // takes the path given just before it.
    driver.answerFileDialog(P("/v/a.mkv"));
    click(videoPickButton);
    driver.answerFileDialog(P("/p/c.jpg"));
    click(coverPickButton);
    click(generateButton);
    // No template is written here, so job 0 uses the starting configuration, and {o} is the
    // video's path with _out before its extension: /v/a.mkv gives /v/a_out.mkv.
    EXPECT_EQ(text(commandEdit),
              P("ffmpeg -i /v/a.mkv -i /p/c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y /v/a_out.mkv"));
  }});
}

TEST_F(AppTest, EveryPlaceholderTakesItsField) {
  // The second template lists every placeholder between bars; {V} in capitals and the unclosed {o
  // are no placeholders and come out as written.
  writeConfig({{"0=ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}",
                "0={v}|{c}|{a1}|{a2}|{s1}|{s2}|{al1}|{at1}|{al2}|{at2}|{sl1}|{st1}|{sl2}|{st2}|{o}|{V}|{o"},
               {"0=AB", "0=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 0);
    dropFiles(videoPathEdit, {P("/m/v.mkv")});
    dropFiles(coverPathEdit, {P("/m/c.jpg")});
    dropFiles(audio1PathEdit, {P("/m/a1.flac")});
    dropFiles(audio2PathEdit, {P("/m/a2.ac3")});
    dropFiles(subtitle1PathEdit, {P("/m/s1.srt")});
    dropFiles(subtitle2PathEdit, {P("/m/s2.ass")});
    type(audio2LangCombo, "jpn");
    type(subtitle2TitleEdit, "日文");
    click(generateButton);
    // Fields left untouched keep their presets (eng, 英语（English）, 国语（Mandarin）, eng, 英文, chi);
    // only audio 2's language and subtitle 2's title are the typed ones.
    EXPECT_EQ(text(commandEdit),
              P("/m/v.mkv|/m/c.jpg|/m/a1.flac|/m/a2.ac3|/m/s1.srt|/m/s2.ass|eng|英语（English）|jpn|国语（Mandarin）|"
                "eng|英文|chi|日文|/m/v_out.mkv|{V}|{o"));
  }});
}

TEST_F(AppTest, OutputNameFollowsTheLastDotAndTheVideosFolder) {
  struct Case {
    std::string dropped, typed, output;
  };
  const Case cases[] = {
      {P("/v/x.part1.mkv"), "", P("/v/x.part1_out.mkv")},
      {P("/v.d/name"), "", P("/v.d/_out.d/name")},  // the only dot is in a directory
      {P("/v/noext"), "", P("/v/_out./v/noext")},   // no dot: the whole path as extension
      {P("/v/a.mkv"), P("/elsewhere/b.mp4"), P("/elsewhere/b_out.mp4")},  // a typed path names its folder
      {P("/v/a.mkv"), "b.mp4", P("/v/b_out.mp4")},                      // a bare name: the recorded one
      {P("/v/a.mkv"), "-", P("/v/_out.")},          // an emptied video path
      // A path pasted in quotes, as Explorer's "copy as path" gives it.
      {P("/v/a.mkv"), P("\"/elsewhere/b.mp4\""), P("/elsewhere/b_out.mp4")},
  };
  // The shown command is the template 0={o}, so each case checks the output path alone.
  writeConfig({{"0=ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}", "0={o}"}});
  session({[&] {
    pick(jobCombo, 0);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.dropped + " " + c.typed);
      // Each case drops its video anew, so the path of the case before does not carry over.
      dropFiles(videoPathEdit, {c.dropped});
      // "-" marks the case whose video box is emptied after the drop, which leaves nothing to take
      // a name from.
      if (c.typed == "-")
        type(videoPathEdit, "");
      else if (!c.typed.empty())
        type(videoPathEdit, c.typed);
      click(generateButton);
      EXPECT_EQ(text(commandEdit), c.output);
    }
  }});
}

// Explorer's "copy as path" puts the path in quotes: each path box takes the
// path inside them, on both systems.
TEST_F(AppTest, APathPastedInQuotesIsThePathInsideThem) {
  writeConfig({{"0=ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}",
                "0={v}|{c}|{a1}|{a2}|{s1}|{s2}|{o}"},
               {"0=AB", "0=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 0);
    const std::pair<Id, std::string> boxes[] = {
        {videoPathEdit, "/m/影片 1.mkv"}, {coverPathEdit, "/m/c.jpg"},     {audio1PathEdit, "/m/a1.flac"},
        {audio2PathEdit, "/m/a2.ac3"},    {subtitle1PathEdit, "/m/s1.srt"}, {subtitle2PathEdit, "/m/s2.ass"}};
    // Each box gets its path wrapped in double quotes, as pasted from Explorer.
    for (const auto& [box, path] : boxes) type(box, "\"" + P(path) + "\"");
    click(generateButton);
    // Only the paths with a blank come back quoted: with double quotes under cmd, with single
    // quotes in any other shell.
    const std::string quoted = core::nativeShell() == core::Shell::cmd ? "\"" : "'";
    EXPECT_EQ(text(commandEdit), quoted + P("/m/影片 1.mkv") + quoted + P("|/m/c.jpg|/m/a1.flac|/m/a2.ac3|/m/s1.srt|/m/s2.ass|") +
                                     quoted + P("/m/影片 1_out.mkv") + quoted);
  }});
}

TEST_F(AppTest, LaterPlaceholdersInsideValuesAreReplacedToo) {
  session({[&] {
    pick(jobCombo, 1);
    dropFiles(videoPathEdit, {P("/v/a.mp4")});
    // The subtitle path holds {st1} and the title holds {o}. Since later placeholders are replaced
    // after earlier ones, {s1} gives /s/{st1}.srt, then {st1} gives /s/见{o}.srt, and {o} at the
    // end gives /s/见/v/a_out.mp4.srt.
    dropFiles(subtitle1PathEdit, {P("/s/{st1}.srt")});
    type(subtitle1TitleEdit, "见{o}");
    click(generateButton);
    EXPECT_EQ(text(commandEdit),
              P("ffmpeg -i /v/a.mp4 -i /s/见/v/a_out.mp4.srt -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s "
                "mov_text -metadata:s:s:0 language=eng -metadata:s:s:0 title=\"见/v/a_out.mp4\" /v/a_out.mp4"));
  }});
}

TEST_F(AppTest, AJobWithoutTemplateComposesNothingAndSaysSo) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"no [命令] section", "[项目]\r\nname=only\r\n[当前选择]\r\nnow=0\r\n"},
      {"no template for the job", "[项目]\r\nname=a|b\r\n[当前选择]\r\nnow=1\r\n[命令]\r\n0=ffmpeg -i {v} {o}\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(configPath(), c.file);
    // The boxes of earlier cases are cleared so that the count below is this case's alone.
    driver.backend().messageBoxes.clear();
    session({[&] {
      // "stale" shows that a missing template empties the command box instead of leaving the old
      // text.
      type(commandEdit, "stale");
      click(generateButton);
      EXPECT_EQ(text(commandEdit), "");
      ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
      const std::string& said = driver.backend().messageBoxes[0].request.text;
      EXPECT_NE(said.find(configPath()), std::string::npos) << said;
      EXPECT_NE(said.find("[命令]"), std::string::npos) << said;
      // The message names the key the template would have, the chosen job's index followed by "=",
      // e.g. "1=".
      EXPECT_NE(said.find(std::to_string(index(jobCombo)) + "="), std::string::npos) << said;
    }});
  }
}

TEST_F(AppTest, AnInputTheTemplateNeedsLeftEmptyIsNamed) {
  struct Case {
    int job;
    std::vector<std::pair<Id, std::string>> filled;
    std::string named;  // empty: the command is composed
  };
  const Case cases[] = {
      {0, {}, "视频输入、封面图片"},
      {0, {{videoPathEdit, P("/v/a.mkv")}}, "封面图片"},
      {0, {{videoPathEdit, P("/v/a.mkv")}, {coverPathEdit, P("/p/c.jpg")}}, ""},
      {2, {{videoPathEdit, P("/v/a.mp4")}, {subtitle1PathEdit, P("/s/1.srt")}}, "字幕2"},
      {6, {{videoPathEdit, P("/v/a.mkv")}}, "音轨1、音轨2"},
  };
  session({[&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.job);
      pick(jobCombo, c.job);
      // All six path boxes are emptied before each case, so the case lists only what it fills.
      for (Id box : {videoPathEdit, coverPathEdit, audio1PathEdit, audio2PathEdit, subtitle1PathEdit, subtitle2PathEdit})
        main_window::setEditText(box, "");
      for (const auto& [box, path] : c.filled) type(box, path);
      type(commandEdit, "before");
      driver.backend().messageBoxes.clear();
      click(generateButton);
      if (c.named.empty()) {
        EXPECT_TRUE(driver.backend().messageBoxes.empty());
        // When nothing is missing, no message appears and the composed command replaces "before".
        EXPECT_NE(text(commandEdit), "before");
        continue;
      }
      ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
      EXPECT_EQ(driver.backend().messageBoxes[0].request.text, "这个项目需要的文件还没有选择：" + c.named);
      // A missing input stops the composition before the command box is touched.
      EXPECT_EQ(text(commandEdit), "before") << "the command box is left as it was";
    }
  }});
}

}  // namespace
}  // namespace app::testing
