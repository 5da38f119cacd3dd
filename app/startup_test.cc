// Start-up: the default data.ini on first start, and the window rebuilt
// from the file on every start.
#include "app/app_fixture.h"
#include "app/config.h"
#include "platform/encoding.h"

namespace app::testing {
namespace {

// data.ini as a first start must write it, line by line.
std::string expectedDefaultFile() {
  // The table mirrors core::defaultConfig section by section, with an empty line closing each
  // section; the first test compares a first start's file against it byte for byte, so any change
  // to the default text must be made here as well.
  const char* lines[] = {
      "[当前选择]", "now=1", "",
      "[当前状态]", "A+=1", "B+=0", "C+=0", "D+=0", "E+=1", "F+=0", "A=1", "B=0", "C=0", "D=0", "E=1", "F=0",
      "Y1+=0", "Y1=0", "Y2+=0", "Y2=0", "Z1+=1", "Z1=1", "Z2+=0", "Z2=0", "",
      "[项目]",
      "name=0 添加封面图|1 添加单字幕|2 添加双字幕|3 添加单音轨(无字幕适用)|4 添加单音轨(需内嵌字幕)|5 添加双音轨(无字幕适用)|6 添加双音轨(需内嵌字幕)",
      "",
      "[方案]", "0=AB", "1=AE", "2=AEF", "3=AC", "4=ACE", "5=ACD", "6=ACDEF", "",
      "[命令]",
      "0=ffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}",
      "1=ffmpeg -i {v} -i {s1} -map 0:v -map 0:a -map 1 -c:v copy -c:a copy -c:s mov_text -metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" {o}",
      "2=ffmpeg -i {v} -i {s1} -i {s2} -map 0:v -map 0:a -map 1 -map 2  -c:v copy -c:a copy -c:s mov_text -metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" -metadata:s:s:1 language={sl2} -metadata:s:s:1 title=\"{st2}\" {o}",
      "3=ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -metadata:s:a:0 language={al1} -metadata:s:a:0 title=\"{at1}\" -c:v copy -c:a copy {o}",
      "4=ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -map 0:s -metadata:s:a:0 language={al1} -metadata:s:a:0 title=\"{at1}\" -metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" -metadata:s:s:1 language={sl2} -metadata:s:s:1 title=\"{st2}\" -c:v copy -c:a copy -c:s copy -disposition:a:0 default {o}",
      "5=ffmpeg -y -i {v} -i {a1} -i {a2} -map 0:v -map 1:a -map 2:a -metadata:s:a:0 language={al1} -metadata:s:a:0 title=\"{at1}\" -metadata:s:a:1 language={al2} -metadata:s:a:1 title=\"{at2}\" -c:v copy -c:a copy -disposition:a:0 default {o}",
      "6=ffmpeg -y -i {v} -i {a1} -i {a2} -map 0:v -map 1:a -map 2:a -map 0:s -metadata:s:a:0 language={al1} -metadata:s:a:0 title=\"{at1}\" -metadata:s:a:1 language={al2} -metadata:s:a:1 title=\"{at2}\" -metadata:s:s:0 language={sl1} -metadata:s:s:0 title=\"{st1}\" -metadata:s:s:1 language={sl2} -metadata:s:s:1 title=\"{st2}\" -c:v copy -c:a copy -c:s copy -disposition:a:0 default {o}",
      "",
      "[命令备注]", "1=只适用于SRT字幕，必须UTF-8格式", "2=只适用于SRT字幕，必须UTF-8格式",
      "3=只适合无字幕，内嵌字幕会被洗掉", "4=无字幕不可用，字幕需重新选择语言和标题(无需添加字幕文件)",
      "5=只适合无字幕，内嵌字幕会被洗掉", "6=无字幕不可用，字幕需重新选择语言和标题(无需添加字幕文件)", "",
      "[配置]", "top=0", "end=1", "var=0", "update=1", "",
  };
  std::string text;
  // Every entry gets CRLF, including the final empty one, so the expected text ends
  // "update=1\r\n\r\n".
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

TEST_F(AppTest, FirstStartWritesTheDefaultFileByteForByte) {
  session();
  std::string written = readFile(configPath());
  // The size check comes first so that a mismatch also reports a short, plain difference before
  // the full comparison.
  EXPECT_EQ(written.size(), 2180u);
  EXPECT_EQ(written, expectedDefaultFile());
}

TEST_F(AppTest, FirstStartShowsJobOneWithItsGroupsAndTheDefaultOptions) {
  session({[&] {
    // "now=1" in the default file picks index 1, the second item, because start-up sets the index
    // directly rather than through a user selection.
    EXPECT_EQ(index(jobCombo), 1);
    EXPECT_EQ(text(jobCombo), "1 添加单字幕");
    auto* list = static_cast<ui::headless::HeadlessComboBox*>(driver.control(onMain(jobCombo)));
    auto items = std::get<rt::ItemList>(*list->read(rt::combo::Items));
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[6], "6 添加双音轨(需内嵌字幕)");
    // Video, subtitle 1 and its language and title: enabled; the rest not.
    for (const auto& [key, component] : kStateComponents) {
      // These are exactly the keys whose default value in [当前状态] is 1; start-up disables only
      // components whose stored value is "0".
      bool expected = key == "A+" || key == "A" || key == "E+" || key == "E" || key == "Z1+" || key == "Z1";
      EXPECT_EQ(enabled(component), expected) << key;
    }
    EXPECT_TRUE(checked(autoCloseCheck));
    EXPECT_TRUE(checked(updateReminderCheck));
    EXPECT_FALSE(checked(topMostCheck));
    EXPECT_FALSE(checked(varHintCheck));
    // No job was selected by the user yet: the template view stays empty.
    EXPECT_EQ(text(templateView), "");
    // Start-up shows the credits only when its draw from 1 to 9 is 1 or 2, so either text is valid
    // here.
    EXPECT_TRUE(text(commandEdit).empty() || text(commandEdit) == kCredits);
    // With var=0 in the default file, start-up never calls showHintLabels, so every hint stays
    // hidden.
    for (Id label : kHintLabels) EXPECT_FALSE(visible(label));
    EXPECT_TRUE(visible(tracksGroup));
    EXPECT_FALSE(visible(settingsGroup));
  }});
}

TEST_F(AppTest, PresetsPlacesAndPagesAreSetEveryStart) {
  session({[&] {
    EXPECT_EQ(text(audio1LangCombo), "eng");
    EXPECT_EQ(text(audio1TitleEdit), "英语（English）");
    // Here the index is checked instead of the text; the other presets are checked by the text
    // they show.
    EXPECT_EQ(index(audio2LangCombo), 1);
    EXPECT_EQ(text(audio2TitleEdit), "国语（Mandarin）");
    EXPECT_EQ(text(subtitle1LangCombo), "eng");
    EXPECT_EQ(text(subtitle1TitleEdit), "英文");
    EXPECT_EQ(text(subtitle2LangCombo), "chi");
    EXPECT_EQ(text(subtitle2TitleEdit), "简体中字");
    const auto& api = main_window::api();
    auto rect = [&](Id c) {
      std::vector<int> r;
      for (int p : {rt::common::Left, rt::common::Top, rt::common::Width, rt::common::Height})
        r.push_back(api.readInt(onMain(c), p));
      return r;
    };
    // Every hint gets the fixed 56 by 22 size from the placement loop; only its corner comes from
    // kHintPlaces.
    EXPECT_EQ(rect(videoVarLabel), (std::vector<int>{269, 22, 56, 22}));
    // No hint hides part of another: the first seven lie on the working
    // page, the others on the tracks group.
    for (size_t i = 0; i < kHintLabels.size(); ++i)
      for (size_t j = i + 1; j < kHintLabels.size(); ++j) {
        // Pairs split across the boundary are skipped, because their coordinates are measured from
        // different parents and cannot be compared.
        if ((i < 7) != (j < 7)) continue;
        Id a = kHintLabels[i], b = kHintLabels[j];
        auto ra = rect(a), rb = rect(b);
        // This is the standard half-open rectangle test. Edges that only touch do not count: the
        // video hint spans 269 to 325 and the output hint starts at 325.
        EXPECT_FALSE(ra[0] < rb[0] + rb[2] && rb[0] < ra[0] + ra[2] && ra[1] < rb[1] + rb[3] && rb[1] < ra[1] + ra[3])
            << a << " overlaps " << b;
      }
    EXPECT_EQ(rect(subtitle2TitleVarLabel), (std::vector<int>{680, 60, 56, 22}));
    EXPECT_EQ(rect(settingsGroup), (std::vector<int>{8, 128, 782, 96}));
    EXPECT_EQ(rect(helpPage), (std::vector<int>{2, -3, 798, 570}));
    EXPECT_EQ(rect(helpTextEdit), (std::vector<int>{0, 5, 801, 565}));
    // The close button is moved through Left and Top alone, not through place, so only its
    // position is set at start-up.
    EXPECT_EQ(api.readInt(onMain(helpCloseButton), rt::common::Left), 650);
  }});
}

TEST_F(AppTest, CreditsShowNowAndThenAndAreOnlyBatchComments) {
  bool seenCredits = false, seenEmpty = false;
  // Each start shows the credits with a chance of 2 in 9. The chance of never seeing one outcome
  // in 80 starts is about (7/9)^80, roughly 2 in a billion. The loop stops as soon as both
  // outcomes have been seen.
  for (int run = 0; run < 80 && !(seenCredits && seenEmpty); ++run) {
    // Any non-empty text counts as the credits.
    session({[&] { (text(commandEdit).empty() ? seenEmpty : seenCredits) = true; }});
  }
  EXPECT_TRUE(seenCredits);
  EXPECT_TRUE(seenEmpty);
  size_t at = 0;
  std::string_view credits = kCredits;
  while (at < credits.size()) {
    size_t end = credits.find("\r\n", at);
    if (end == std::string_view::npos) end = credits.size();
    // Each line must begin with "::", which cmd skips as a comment, so running the credits does
    // nothing.
    EXPECT_TRUE(credits.substr(at, 2) == "::") << credits.substr(at, end - at);
    // Skips the CRLF. On the last line, end equals the size, so at passes the size and the loop
    // ends.
    at = end + 2;
  }
}

// A file that has a job list is never offered the defaults, so it is left untouched even though
// every other section is missing.
TEST_F(AppTest, AnExistingFileIsNeverRewritten) {
  const std::string mine = "[项目]\r\nname=甲|乙\r\n";
  writeFile(configPath(), mine);
  // Without "now" the first job is shown.
  session({[&] { EXPECT_EQ(text(jobCombo), "甲"); }});
  EXPECT_EQ(readFile(configPath()), mine);
}

TEST_F(AppTest, WithoutAStateSectionEveryInputStartsEnabled) {
  std::string text = core::defaultConfig();
  auto from = text.find("[当前状态]");
  auto to = text.find("[项目]");
  // This erases the state section up to the job section and keeps everything else.
  text.erase(from, to - from);
  writeFile(configPath(), text);
  session({[&] {
    // Start-up disables a component only when it reads an exact "0", so a missing key leaves it
    // enabled.
    for (const auto& [key, component] : kStateComponents) EXPECT_TRUE(enabled(component)) << key;
  }});
}

TEST_F(AppTest, OnlyALoneZeroDisablesAndOnlyALoneOneSetsAnOption) {
  struct Case {
    std::string value;
    bool disables, sets;
  };
  // The state check is an exact comparison with "0", so "00" does not disable. The option check
  // accepts a 1 with blanks around it, but not "01" or "true".
  const Case cases[] = {{"0", true, false}, {"1", false, true}, {"", false, false}, {"no", false, false},
                        {"00", false, false}, {"01", false, false}, {"true", false, false}, {" 1 ", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("value \"" + c.value + "\"");
    // Each pair replaces one default line: the A+ state line and the top option line.
    writeConfig({{"A+=1", "A+=" + c.value}, {"top=0", "top=" + c.value}});
    session({[&] {
      EXPECT_EQ(enabled(videoPickButton), !c.disables);
      EXPECT_EQ(checked(topMostCheck), c.sets);
      // The backend must also record the window as top-most, since setTopMost is called only when
      // the option is set.
      auto handle = driver.control({kMainWindow, 0})->handle();
      EXPECT_EQ(driver.backend().topMost[handle], c.sets);
    }});
  }
}

TEST_F(AppTest, JobListSplitsAtEveryBar) {
  struct Case {
    std::string list;
    std::vector<std::string> items;
  };
  // Splitting keeps empty pieces at the start and between bars, drops one trailing empty piece,
  // and turns an empty list into no items.
  const Case cases[] = {{"a|b|", {"a", "b"}}, {"a||b", {"a", "", "b"}}, {"|a", {"", "a"}}, {"", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    writeFile(configPath(), "[项目]\r\nname=" + c.list + "\r\n");
    session({[&] {
      auto* list = driver.control(onMain(jobCombo));
      EXPECT_EQ(std::get<rt::ItemList>(*list->read(rt::combo::Items)), c.items);
    }});
  }
}

TEST_F(AppTest, RememberedJobIsClampedIntoTheList) {
  struct Case {
    std::string now;
    int index;
  };
  // "9" is clamped to 6, the last of seven items. "-1" stays as no selection, "x" reads as 0, and
  // the full-width digit reads as 2.
  const Case cases[] = {{"3", 3}, {"9", 6}, {"-1", -1}, {"x", 0}, {"２", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    writeConfig({{"now=1", "now=" + c.now}});
    session({[&] { EXPECT_EQ(index(jobCombo), c.index); }});
  }
}

// Without a file to be had, the program works on the default contents in
// memory: the jobs, the remembered job and the options of a first start,
// choices kept until it ends, and the one message about data.ini.
TEST_F(AppTest, AFileThatCannotBeWrittenOrReadRunsOnTheDefaultsInMemory) {
  // A directory where the file should be: nothing can be written or read.
  std::filesystem::create_directory(configPath());
  // A directory stands where data.ini should be, so reads and writes both fail and the defaults in
  // memory must supply everything below.
  session({[&] {
    auto* list = driver.control(onMain(jobCombo));
    EXPECT_EQ(std::get<rt::ItemList>(*list->read(rt::combo::Items)).size(), 7u);
    EXPECT_EQ(index(jobCombo), 1);
    EXPECT_TRUE(checked(autoCloseCheck));
    EXPECT_TRUE(checked(updateReminderCheck));
    EXPECT_FALSE(enabled(coverPathEdit));
    // Exactly one message is shown, and it names the path.
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    EXPECT_NE(driver.backend().messageBoxes[0].request.text.find(configPath()), std::string::npos);
    // A job change is kept in memory, with no second message.
    pick(jobCombo, 0);
    EXPECT_TRUE(enabled(coverPathEdit));
    pick(jobCombo, 3);
    pick(jobCombo, 0);
    EXPECT_TRUE(enabled(coverPathEdit));
    dropFiles(videoPathEdit, {P("/v/a.mkv")});
    dropFiles(coverPathEdit, {P("/p/c.jpg")});
    click(generateButton);
    // The expected output name is the video's name with _out before its extension.
    EXPECT_EQ(text(commandEdit),
              P("ffmpeg -i /v/a.mkv -i /p/c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y /v/a_out.mkv"));
    EXPECT_EQ(driver.backend().messageBoxes.size(), 1u);
  }});
  // The directory is still there, so no attempt was made to replace it with a file.
  EXPECT_TRUE(std::filesystem::is_directory(configPath()));
}

// A data.ini deleted while the program runs reads as the defaults and is
// written anew from them at the next write.
TEST_F(AppTest, AFileDeletedWhileRunningIsWrittenAnewAtTheNextWrite) {
  session({[&] {
    pick(jobCombo, 0);
    std::filesystem::remove(configPath());
    showSettings();
    click(varHintCheck);
    ASSERT_TRUE(std::filesystem::exists(configPath()));
    std::string expected = core::defaultConfig();
    // Only var changes. The pick of job 0 made before the removal is lost, so the rewritten file
    // still has now=1: it is built from the defaults, not from memory.
    expected.replace(expected.find("var=0"), 5, "var=1");
    EXPECT_EQ(readFile(configPath()), expected);
    std::filesystem::remove(configPath());
    pick(jobCombo, 3);  // several writes in one go
    // A job change writes several keys in a row, and the first of those writes must recreate the
    // file.
    EXPECT_NE(readFile(configPath()).find("now=3"), std::string::npos);
    EXPECT_TRUE(driver.backend().messageBoxes.empty());
  }});
}

// A data.ini saved as UTF-8 without a byte-order mark is read for what it
// says, left as it is, and the user is told to save it as GBK.
TEST_F(AppTest, AUtf8FileIsReadLeftAloneAndNamedAsSuch) {
  // The default bytes are converted from GBK to UTF-8, and now=2 marks the content so the test can
  // confirm it was read.
  std::string utf8 = platform::gbkToUtf8(core::defaultConfig());
  utf8.replace(utf8.find("now=1"), 5, "now=2");
  writeFile(configPath(), utf8);
  session({[&] {
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    const std::string& said = driver.backend().messageBoxes[0].request.text;
    EXPECT_NE(said.find("UTF-8"), std::string::npos) << said;
    EXPECT_NE(said.find("GBK"), std::string::npos) << said;
    // Index 2 shows the UTF-8 text was understood, not merely loaded.
    EXPECT_EQ(index(jobCombo), 2);
    auto* list = driver.control(onMain(jobCombo));
    EXPECT_EQ(std::get<rt::ItemList>(*list->read(rt::combo::Items))[2], "2 添加双字幕");
    // A later job change adds no second message, and nothing is written: the file compares equal
    // at the end.
    pick(jobCombo, 0);
    EXPECT_EQ(driver.backend().messageBoxes.size(), 1u);
  }});
  EXPECT_EQ(readFile(configPath()), utf8);
}

TEST_F(AppTest, AFileWithoutAJobListOffersTheDefaultsAndKeepsTheOldOne) {
  struct Case {
    std::string name, content;
  };
  const Case cases[] = {
      // What job changes leave behind after data.ini was deleted under the program.
      {"stub", "[当前选择]\r\nnow=2\r\n[当前状态]\r\nA+=1\r\nB+=0\r\n"},
      {"garbage", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)},
      {"empty", ""},
  };
  // Each case deletes the backup first, so a backup left by a "Yes" run cannot satisfy a "No"
  // run's check.
  const std::filesystem::path backup = dir / "data.ini.bak";
  for (const auto& c : cases) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(c.name + (yes ? ", restored" : ", kept"));
      std::filesystem::remove(backup);
      writeFile(configPath(), c.content);
      driver.backend().messageBoxes.clear();
      // The answer is set before the session so that the start-up question receives it.
      driver.answerMessageBox(yes ? ui::mb::IdYes : ui::mb::IdNo);
      session({[&] {
        ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
        const auto& box = driver.backend().messageBoxes[0].request;
        // The low four bits of the flags hold the button set, which must be Yes and No.
        EXPECT_EQ(box.flags & 0xF, ui::mb::YesNo);
        EXPECT_NE(box.text.find("data.ini.bak"), std::string::npos) << box.text;
        auto* list = driver.control(onMain(jobCombo));
        EXPECT_EQ(std::get<rt::ItemList>(*list->read(rt::combo::Items)).size(), yes ? 7u : 0u);
      }});
      // "Yes" writes the default file and moves the old content to the backup. "No" keeps the file
      // as it was, makes no backup, and leaves the job list empty.
      if (yes) {
        EXPECT_EQ(readFile(configPath()), core::defaultConfig());
        EXPECT_EQ(readFile(backup), c.content);
      } else {
        EXPECT_EQ(readFile(configPath()), c.content);
        EXPECT_FALSE(std::filesystem::exists(backup));
      }
    }
  }
}

TEST_F(AppTest, AFileWithAJobListStartsWithoutAWord) {
  writeConfig({{"now=1", "now=4"}});
  session();
  // A file with a job list opens no message at start-up.
  EXPECT_TRUE(driver.backend().messageBoxes.empty());
}

}  // namespace
}  // namespace app::testing
