// Job selection: the scheme's letters enable the input groups, the state is
// stored for the next start, the template is shown, the command cleared.
#include "app/app_fixture.h"
#include "app/config.h"
#include "runtime/services/ini_file.h"

namespace app::testing {
namespace {

// The letters each of the twenty components follows.
std::string letterOf(const std::string& key) {
  if (key[0] == 'Y') return key[1] == '1' ? "C" : "D";
  if (key[0] == 'Z') return key[1] == '1' ? "E" : "F";
  return key.substr(0, 1);
}

TEST_F(AppTest, SchemesEnableExactlyTheirGroupsAndStoreTheSameFlags) {
  struct Case {
    std::string scheme;
    std::string letters;  // the groups that must come out enabled
  };
  const Case cases[] = {
      {"AB", "AB"},         {"AE", "AE"},          {"AEF", "AEF"},     {"AC", "AC"},
      {"ACE", "ACE"},       {"ACD", "ACD"},        {"ACDEF", "ACDEF"}, {"FA", "AF"},
      {"AAB", "AB"},        {"abcdef", ""},        {"ABCDE", "ABCDE"}, {"", ""},
      {"x-B C!", "BC"},     {"\x81" "A\x81" "B", ""},  // "A" and "B" only as trail bytes
      {"ABCDEF", "ABCDEF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme \"" + c.scheme + "\"");
    writeConfig({{"2=AEF", "2=" + c.scheme}});
    session({[&] {
      type(commandEdit, "old command");
      pick(jobCombo, 2);
      EXPECT_EQ(text(commandEdit), "");
      EXPECT_EQ(globals().currentScheme, c.scheme);
      for (const auto& [key, component] : kStateComponents) {
        bool on = c.letters.find(letterOf(key)) != std::string::npos;
        EXPECT_EQ(enabled(component), on) << key;
        EXPECT_EQ(rt::services::readConfigItem(configPath(), "当前状态", key), on ? "1" : "0") << key;
      }
    }});
    EXPECT_EQ(rt::services::readConfigItem(configPath(), "当前选择", "now"), "2");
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

TEST_F(AppTest, WithNothingSelectedTheSchemeUnderMinusOneApplies) {
  writeConfig({{"6=ACDEF\r\n", "6=ACDEF\r\n-1=D\r\n"}});
  session({[&] {
    pick(jobCombo, 4);
    std::string view = text(templateView);
    ui::setComboIndex(jobCombo, -1);
    // The selection event as the list raises it, with nothing selected.
    driver.control(onMain(jobCombo))->host().raiseEvent(0);
    EXPECT_EQ(text(templateView), view);
    EXPECT_TRUE(enabled(audio2PathEdit));
    EXPECT_FALSE(enabled(videoPathEdit));
  }});
  EXPECT_EQ(rt::services::readConfigItem(configPath(), "当前选择", "now"), "4");
  EXPECT_EQ(rt::services::readConfigItem(configPath(), "当前状态", "D"), "1");
}

TEST_F(AppTest, RestartShowsTheLastJobWithItsGroupsButNoTemplate) {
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

}  // namespace
}  // namespace app::testing
