// Job selection: the scheme's letters enable the input groups, the state is
// stored for the next start, the template is shown, the command cleared.
#include "app/app_fixture.h"
#include "app/config.h"
#include "platform/ini_file.h"

namespace app::testing {
namespace {

// The letters each of the twenty components follows.
std::string letterOf(const std::string& key) {
  // Keys Y1 and Y2 follow C and D, keys Z1 and Z2 follow E and F, and every other key follows its
  // first character; for example, "Y2+" gives "D" and "B+" gives "B".
  if (key[0] == 'Y') return key[1] == '1' ? "C" : "D";
  if (key[0] == 'Z') return key[1] == '1' ? "E" : "F";
  return key.substr(0, 1);
}

TEST_F(AppTest, SchemesEnableExactlyTheirGroupsAndStoreTheSameFlags) {
  struct Case {
    std::string scheme;
    std::string letters;  // the groups that must come out enabled
  };
  // Order and duplicates do not matter ("FA" enables A and F, "AAB" only A and B). Lower case and
  // other characters enable nothing. In the GBK case each letter is the trail byte of a two-byte
  // character, which the search steps over.
  const Case cases[] = {
      {"AB", "AB"},         {"AE", "AE"},          {"AEF", "AEF"},     {"AC", "AC"},
      {"ACE", "ACE"},       {"ACD", "ACD"},        {"ACDEF", "ACDEF"}, {"FA", "AF"},
      {"AAB", "AB"},        {"abcdef", ""},        {"ABCDE", "ABCDE"}, {"", ""},
      {"x-B C!", "BC"},     {"\x81" "A\x81" "B", ""},  // "A" and "B" only as trail bytes
      {"ABCDEF", "ABCDEF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme \"" + c.scheme + "\"");
    // Before the session starts, job 2's stored scheme is replaced by the case's scheme.
    writeConfig({{"2=AEF", "2=" + c.scheme}});
    session({[&] {
      type(commandEdit, "old command");
      pick(jobCombo, 2);
      EXPECT_EQ(text(commandEdit), "");
      EXPECT_EQ(globals().currentScheme, c.scheme);
      for (const auto& [key, component] : kStateComponents) {
        bool on = c.letters.find(letterOf(key)) != std::string::npos;
        EXPECT_EQ(enabled(component), on) << key;
        // The enabled state and the stored flag both come from the same present() test, so they
        // must agree key by key.
        EXPECT_EQ(platform::readConfigItem(configPath(), "当前状态", key), on ? "1" : "0") << key;
      }
    }});
    EXPECT_EQ(platform::readConfigItem(configPath(), "当前选择", "now"), "2");
  }
}

TEST_F(AppTest, SelectionShowsNoteAndTemplate) {
  session({[&] {
    pick(jobCombo, 3);
    EXPECT_EQ(text(templateView),
              "只适合无字幕，内嵌字幕会被洗掉\r\n\r\nffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -metadata:s:a:0 "
              "language={al1} -metadata:s:a:0 title=\"{at1}\" -c:v copy -c:a copy {o}");
    pick(jobCombo, 0);  // job 0 has no note
    EXPECT_EQ(text(templateView),
              "\r\n\r\nffmpeg -i {v} -i {c} -map 1 -map 0 -c copy -disposition:0 attached_pic -y {o}");
  }});
}

TEST_F(AppTest, SelectionKeepsWhatTheFieldsHold) {
  session({[&] {
    pick(jobCombo, 3);
    type(audio1PathEdit, "/a/b.flac");
    pick(jobCombo, 0);
    EXPECT_FALSE(enabled(audio1PathEdit));
    EXPECT_EQ(text(audio1PathEdit), "/a/b.flac");
  }});
}

// A "-1" line is added to the schemes. With nothing selected, comboIndex gives -1, and that key
// finds scheme D; the job < 0 branch leaves both the template view and the stored "now" untouched.
TEST_F(AppTest, WithNothingSelectedTheSchemeUnderMinusOneApplies) {
  writeConfig({{"6=ACDEF\r\n", "6=ACDEF\r\n-1=D\r\n"}});
  session({[&] {
    pick(jobCombo, 4);
    std::string view = text(templateView);
    main_window::setComboIndex(jobCombo, -1);
    // The selection event as the list raises it, with nothing selected.
    driver.control(onMain(jobCombo))->host().raiseEvent(0);
    EXPECT_EQ(text(templateView), view);
    // Scheme D enables only the audio 2 group, so audio 2 is on, video is off, and key D is stored
    // as 1.
    EXPECT_TRUE(enabled(audio2PathEdit));
    EXPECT_FALSE(enabled(videoPathEdit));
  }});
  EXPECT_EQ(platform::readConfigItem(configPath(), "当前选择", "now"), "4");
  EXPECT_EQ(platform::readConfigItem(configPath(), "当前状态", "D"), "1");
}

TEST_F(AppTest, RestartShowsTheLastJobWithItsGroupsButNoTemplate) {
  // Job 0's scheme holds only A and B, so after the restart only the four video and cover keys are
  // enabled, while the template view stays empty.
  session({[&] { pick(jobCombo, 0); }});
  session({[&] {
    EXPECT_EQ(index(jobCombo), 0);
    for (const auto& [key, component] : kStateComponents) {
      bool on = key == "A+" || key == "A" || key == "B+" || key == "B";
      EXPECT_EQ(enabled(component), on) << key;
    }
    EXPECT_EQ(text(templateView), "");
  }});
}

TEST_F(AppTest, AJobChangeRewritesOnlyItsOwnLinesAndKeepsTheUsersLayout) {
  // The user's own spacing, comments and blank lines.
  const std::string mine = [] {
    std::string text = core::defaultConfig();
    auto edit = [&](const std::string& from, const std::string& to) {
      auto at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    edit("[当前状态]\r\n", "[ 当前状态 ]\r\n; 由程序记录\r\n");
    edit("now=1", "now = 1");
    edit("top=0", "top = 0\r\n\r\n");
    return text;
  }();
  writeFile(configPath(), mine);
  // Job 3's scheme AC turns C on and E off. onJobSelected writes all twenty keys, yet only the
  // lines whose value changes differ; the user's spaced section header, comment and blank lines
  // survive byte for byte.
  session({[&] { pick(jobCombo, 3); }});  // scheme "AC"
  std::string expected = mine;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"now = 1", "now = 3"},
           {"\r\nC+=0\r\n", "\r\nC+=1\r\n"},
           {"\r\nE+=1\r\n", "\r\nE+=0\r\n"},
           {"\r\nC=0\r\n", "\r\nC=1\r\n"},
           {"\r\nE=1\r\n", "\r\nE=0\r\n"},
           {"\r\nY1+=0\r\n", "\r\nY1+=1\r\n"},
           {"\r\nY1=0\r\n", "\r\nY1=1\r\n"},
           {"\r\nZ1+=1\r\n", "\r\nZ1+=0\r\n"},
           {"\r\nZ1=1\r\n", "\r\nZ1=0\r\n"}}) {
    auto at = expected.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, from.size(), to);
  }
  EXPECT_EQ(readFile(configPath()), expected);
}

TEST_F(AppTest, AFileThatCannotBeWrittenIsSaidOnceAtTheFirstFailedWrite) {
  writeFile(configPath(), core::defaultConfig());
  std::filesystem::permissions(configPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                 std::filesystem::perms::others_read);
  session({[&] {
    EXPECT_TRUE(driver.backend().messageBoxes.empty()) << "start-up only reads";
    // The first write of the session fails and raises the one message that names the file; the
    // enabled states are applied all the same.
    pick(jobCombo, 2);
    ASSERT_EQ(driver.backend().messageBoxes.size(), 1u);
    const auto& box = driver.backend().messageBoxes[0].request;
    EXPECT_NE(box.text.find(configPath()), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("不会被保存"), std::string::npos) << box.text;
    EXPECT_EQ(enabled(audio1PathEdit), false) << "the selection works all the same";
    pick(jobCombo, 5);
    showSettings();
    click(topMostCheck);
    EXPECT_EQ(driver.backend().messageBoxes.size(), 1u) << "not at every click";
  }});
  // The owner's write permission is added back after the session; since every write failed, the
  // file still holds exactly the default contents.
  std::filesystem::permissions(configPath(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  EXPECT_EQ(readFile(configPath()), core::defaultConfig());
}

}  // namespace
}  // namespace app::testing
