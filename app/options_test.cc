// The five options, stored at once and restored at start, and the pages.
#include "app/app_fixture.h"
#include "platform/ini_file.h"

namespace app::testing {
namespace {

// Reads the stored value straight from the configuration file, so the test sees what a click wrote
// without starting a new session.
std::string stored(const std::string& path, const char* key) {
  return platform::readConfigItem(path, "配置", key);
}

TEST_F(AppTest, EachOptionIsStoredAtOnceAndRestoredAtTheNextStart) {
  struct Case {
    Id box;
    const char* key;
  };
  // Each case clicks its box three times, so the box ends opposite to where it started.
  const Case cases[] = {{topMostCheck, "top"}, {autoCloseCheck, "end"}, {varHintCheck, "var"},
                        {updateReminderCheck, "update"}, {progressInWindowCheck, "progress"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    bool before = false;
    session({[&] {
      before = checked(c.box);
      showSettings();
      click(c.box);
      // With a box that starts unchecked, the first click stores "1", the second "0", and the
      // third leaves the box checked.
      EXPECT_EQ(stored(configPath(), c.key), before ? "0" : "1");
      click(c.box);
      EXPECT_EQ(stored(configPath(), c.key), before ? "1" : "0");
      click(c.box);
    }});
    // A new session stands for the next start: the box must come back in the state the third click
    // left, that is !before.
    session({[&] { EXPECT_EQ(checked(c.box), !before); }});
  }
}

TEST_F(AppTest, TopMostFollowsTheBoxAndComesToTheFront) {
  session({[&] {
    // The handle is taken before any click so it can index the backend's topMost map and its
    // broughtToFront list.
    auto handle = driver.control({kMainWindow, 0})->handle();
    showSettings();
    click(topMostCheck);
    EXPECT_TRUE(driver.backend().topMost[handle]);
    ASSERT_FALSE(driver.backend().broughtToFront.empty());
    EXPECT_EQ(driver.backend().broughtToFront.back(), handle);
    size_t raised = driver.backend().broughtToFront.size();
    click(topMostCheck);
    EXPECT_FALSE(driver.backend().topMost[handle]);
    // The count of windows brought to front, taken after checking, must not grow when the box is
    // unchecked.
    EXPECT_EQ(driver.backend().broughtToFront.size(), raised) << "unchecking only lowers it";
  }});
}

TEST_F(AppTest, HintsShowAndHideAllFifteenLabels) {
  session({[&] {
    showSettings();
    click(varHintCheck);
    // The hints over the tracks show with their group.
    EXPECT_TRUE(visible(videoVarLabel));
    EXPECT_FALSE(visible(subtitle2TitleVarLabel));
    // Hiding settings brings the tracks group back, and every label in kHintLabels must then be
    // visible.
    showSettings(false);
    for (Id label : kHintLabels) EXPECT_TRUE(visible(label)) << label;
    showSettings();
    click(varHintCheck);
    showSettings(false);
    for (Id label : kHintLabels) EXPECT_FALSE(visible(label)) << label;
  }});
}

TEST_F(AppTest, SettingsSwitchTradesPlacesWithTheTracks) {
  session({[&] {
    EXPECT_FALSE(visible(settingsGroup));
    click(settingsToggleButton);
    EXPECT_TRUE(visible(settingsGroup));
    EXPECT_FALSE(visible(tracksGroup));
    EXPECT_TRUE(visible(topMostCheck));
    click(settingsToggleButton);
    EXPECT_FALSE(visible(settingsGroup));
    EXPECT_TRUE(visible(tracksGroup));
  }});
}

TEST_F(AppTest, HelpButtonShowsTheHelpPageAndItsButtonLeadsBack) {
  session({[&] {
    click(settingsToggleButton);
    click(helpButton);
    EXPECT_FALSE(visible(mainPage));
    EXPECT_TRUE(visible(helpPage));
    EXPECT_TRUE(visible(helpTextEdit));
    // driver.click returns false here because the help button is hidden along with the main page.
    EXPECT_FALSE(driver.click(onMain(helpButton))) << "the help button left with the working page";
    click(helpCloseButton);
    EXPECT_TRUE(visible(mainPage));
    EXPECT_FALSE(visible(helpPage));
  }});
}

TEST_F(AppTest, PagesAreNotRemembered) {
  session({[&] {
    click(settingsToggleButton);
    click(helpButton);
  }});
  session({[&] {
    // The first session ended on the help page with settings shown, yet the next start opens on
    // the tracks group and the main page.
    EXPECT_TRUE(visible(tracksGroup));
    EXPECT_TRUE(visible(mainPage));
  }});
}

}  // namespace
}  // namespace app::testing
