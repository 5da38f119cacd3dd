// Input fields: picking with the open-file dialog, dropping files, and the
// language lists that preset the titles.
#include "app/app_fixture.h"
#include "platform/files.h"
#include "platform/special_folders.h"

namespace app::testing {
namespace {

// No folder is stored yet, so the request starts at special folder 3, the same number pick passes
// for the desktop. The directory box gets the chosen path split at the separator and joined again
// without "movie.mkv", which is the films folder plus one separator.
TEST_F(AppTest, PickFillsPathAndDirectoryAndOpensOnTheDesktopWithTheGroupFilter) {
  auto films = dir / "films";
  std::filesystem::create_directories(films);
  std::string movie = (films / "movie.mkv").string();
  session({[&] {
    const std::string before = platform::currentDirectory();
    driver.answerFileDialog(movie);
    click(videoPickButton);
    EXPECT_EQ(text(videoPathEdit), movie);
    EXPECT_EQ(text(videoDirEdit), films.string() + P("/"));
    ASSERT_EQ(driver.backend().fileDialogRequests.size(), 1u);
    const auto& request = driver.backend().fileDialogRequests[0];
    EXPECT_EQ(request.filter,
              "视频文件（*.mkv,*.mp4,*.mov,*.avi,*.webm,*.ts,*.flv）| *.mkv;*.mp4;*.mov;*.avi;*.webm;*.ts;*.flv| "
              "所有文件（*.*）|*.*||");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.initialDir, platform::specialFolder(3));
    EXPECT_EQ(request.fileName, "");
    EXPECT_TRUE(request.noChangeDir);
    // A confirmed pick leaves the current directory where it was.
    EXPECT_NE(before, films.string());
    EXPECT_EQ(platform::currentDirectory(), before);
  }});
}

TEST_F(AppTest, EachGroupUsesItsOwnFilter) {
  struct Case {
    Id button;
    const char* filter;
  };
  const Case cases[] = {
      {coverPickButton, "图形文件（*.jpg,*.jpeg,*.png）| *.jpg;*.jpeg;*.png| 所有文件（*.*）|*.*||"},
      {audio2PickButton,
       "音频文件（*.dts,*.flac,*.wav,*.aac,*.ac3,*.mp3,*.m4a,*.opus,*.mka）| "
       "*.dts;*.flac;*.wav;*.aac;*.ac3;*.mp3;*.m4a;*.opus;*.mka| 所有文件（*.*）|*.*||"},
      {subtitle1PickButton, "字幕文件（*.srt,*.ass）| *.srt;*.ass| 所有文件（*.*）|*.*||"},
  };
  // Job 1's scheme is rewritten from AE to ABCDEF, so picking job 1 enables every group, and the
  // cover, audio 2 and subtitle 1 buttons all reach pick.
  writeConfig({{"1=AE", "1=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 1);
    for (const auto& c : cases) {
      click(c.button);
      // Each click adds one request, so the last request belongs to the button just clicked; its
      // filter comes from that input's row of the catalogue.
      EXPECT_EQ(driver.backend().fileDialogRequests.back().filter, c.filter);
    }
  }});
}

// Each dialog opens where the last confirmed pick was made, whichever group
// made it, also in a later run of the program (data.ini keeps the folder); a
// cancelled dialog moves nothing.
TEST_F(AppTest, DialogsOpenInTheFolderOfTheLastPick) {
  writeConfig({{"1=AE", "1=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 1);
    auto& requests = driver.backend().fileDialogRequests;
    // Traced: the confirmed video pick stores /srv/films/. The cancelled subtitle 1 pick opens
    // there and stores nothing. The confirmed subtitle 2 pick still opens in /srv/films/ and then
    // stores /srv/subs/, which is where the cancelled cover pick opens.
    driver.answerFileDialog(P("/srv/films/a.mkv"));
    click(videoPickButton);
    EXPECT_EQ(requests.back().initialDir, platform::specialFolder(3)) << "the first opens on the desktop";
    driver.answerFileDialog(std::nullopt);
    click(subtitle1PickButton);
    EXPECT_EQ(requests.back().initialDir, P("/srv/films/"));
    driver.answerFileDialog(P("/srv/subs/b.srt"));
    click(subtitle2PickButton);
    EXPECT_EQ(requests.back().initialDir, P("/srv/films/"));
    driver.answerFileDialog(std::nullopt);
    click(coverPickButton);
    EXPECT_EQ(requests.back().initialDir, P("/srv/subs/"));
  }});
  // The stored line is folder= followed by the directory with its trailing separator, closed by
  // CRLF.
  EXPECT_NE(readFile(configPath()).find("folder=" + P("/srv/subs/") + "\r\n"), std::string::npos)
      << readFile(configPath());
  session({[&] {
    driver.answerFileDialog(std::nullopt);
    click(videoPickButton);
    EXPECT_EQ(driver.backend().fileDialogRequests.back().initialDir, P("/srv/subs/"))
        << "a new run opens where the last one picked";
  }});
}

// The folder is stored as data.ini's other values are, in GBK; a data.ini
// written before the folder was kept has no such key, and the first dialog
// opens on the desktop.
TEST_F(AppTest, TheLastPickFolderIsKeptInGbk) {
  const std::string folder = P("/srv/电影/");  // GBK, as the window's texts are
  session({[&] {
    // With no folder key, readConfig yields an empty text, which sends pick to the desktop; the
    // confirmed pick then stores the GBK folder for the next session.
    EXPECT_EQ(readFile(configPath()).find("folder="), std::string::npos) << "the first contents have no folder";
    driver.answerFileDialog(folder + "a.mkv");
    click(videoPickButton);
    EXPECT_EQ(driver.backend().fileDialogRequests.back().initialDir, platform::specialFolder(3));
  }});
  session({[&] {
    driver.answerFileDialog(std::nullopt);
    click(videoPickButton);
    EXPECT_EQ(driver.backend().fileDialogRequests.back().initialDir, folder);
  }});
  EXPECT_NE(readFile(configPath()).find("folder=" + folder + "\r\n"), std::string::npos);
}

TEST_F(AppTest, CancellingAPickKeepsThePathAndItsDirectory) {
  session({[&] {
    driver.answerFileDialog(P("/srv/media/sub/one.srt"));
    click(subtitle1PickButton);
    EXPECT_EQ(text(subtitle1DirEdit), P("/srv/media/sub/"));
    driver.answerFileDialog(std::nullopt);
    click(subtitle1PickButton);
    EXPECT_EQ(text(subtitle1PathEdit), P("/srv/media/sub/one.srt"));
    EXPECT_EQ(text(subtitle1DirEdit), P("/srv/media/sub/"));
    // A path typed by hand stays too.
    type(subtitle1PathEdit, "typed.srt");
    driver.answerFileDialog(std::nullopt);
    click(subtitle1PickButton);
    EXPECT_EQ(text(subtitle1PathEdit), "typed.srt");
    EXPECT_EQ(text(subtitle1DirEdit), P("/srv/media/sub/"));
  }});
}

// Traced through drop: "/v/folder/" ends in a separator and is kept whole as its own directory.
// "plain" has no separator, so its directory is empty. For "/v/淺" the search skips the separator
// byte inside 淺 and stops at the one before it, giving "/v/".
TEST_F(AppTest, DropsFillPathAndDirectory) {
  struct Case {
    std::vector<std::string> files;
    std::string path, directory;
  };
  const Case cases[] = {
      {{P("/v/字幕/a.srt")}, P("/v/字幕/a.srt"), P("/v/字幕/")},
      {{P("/v/folder/")}, P("/v/folder/"), P("/v/folder/")},
      {{P("/v/one.srt"), P("/w/two.srt")}, P("/v/one.srt"), P("/v/")},  // several: the first
      {{"plain"}, "plain", ""},
      // GBK characters whose second byte is the byte of a backslash.
      {{P("/v/淺")}, P("/v/淺"), P("/v/")},
      {{P("/v/禱/籠")}, P("/v/禱/籠"), P("/v/禱/")},
      {{P("/v/籠/")}, P("/v/籠/"), P("/v/籠/")},
  };
  session({[&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      // When several files are dropped, only the first text, args.text(0), reaches the handler.
      dropFiles(subtitle1PathEdit, c.files);
      EXPECT_EQ(text(subtitle1PathEdit), c.path);
      EXPECT_EQ(text(subtitle1DirEdit), c.directory);
    }
  }});
}

TEST_F(AppTest, DropsReachEachGroupAndOnlyFiles) {
  const std::pair<Id, Id> groups[] = {{videoPathEdit, videoDirEdit},   {coverPathEdit, coverDirEdit},
                                      {audio1PathEdit, audio1DirEdit}, {audio2PathEdit, audio2DirEdit},
                                      {subtitle1PathEdit, subtitle1DirEdit}, {subtitle2PathEdit, subtitle2DirEdit}};
  session({[&] {
    for (auto [path, directory] : groups) {
      // Each file is named after its path box's id, so a handler that wrote into another group's
      // box would show the wrong name.
      dropFiles(path, {P("/in/") + std::to_string(path)});
      EXPECT_EQ(text(path), P("/in/") + std::to_string(path));
      EXPECT_EQ(text(directory), P("/in/"));
    }
    ui::headless::DragData words;
    words.text = std::string("some words");
    // A drag that carries plain text instead of files is turned away: the drop returns 0 and the
    // video box keeps the file dropped above.
    EXPECT_EQ(driver.drop(onMain(videoPathEdit), words), 0u);
    EXPECT_EQ(text(videoPathEdit), P("/in/") + std::to_string(videoPathEdit));
  }});
}

TEST_F(AppTest, LanguageChoicePresetsTheTitle) {
  struct Case {
    Id list, title;
    int item;
    const char* code;
    const char* preset;
  };
  const Case cases[] = {
      {audio1LangCombo, audio1TitleEdit, 2, "chi", "粤语（Cantonese）"},
      {audio2LangCombo, audio2TitleEdit, 0, "eng", "英语（English）"},
      {subtitle1LangCombo, subtitle1TitleEdit, 2, "chi", "繁体中字"},
      {subtitle2LangCombo, subtitle2TitleEdit, 3, "chi", "中英双字"},
  };
  writeConfig({{"1=AE", "1=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 1);
    for (const auto& c : cases) {
      // presetTitle looks the chosen index up in the group's title table, so audio item 2 gives
      // the third audio title and subtitle item 3 the fourth subtitle title; the list itself then
      // shows the item's code.
      pick(c.list, c.item);
      EXPECT_EQ(text(c.list), c.code);
      EXPECT_EQ(text(c.title), c.preset);
    }
    // A typed title survives until the next choice; a typed code leaves it.
    type(audio1TitleEdit, "导演评论");
    // Typing a code raises no selection, so presetTitle does not run and the typed title stays;
    // picking item 1 afterwards overwrites it.
    type(audio1LangCombo, "jpn");
    EXPECT_EQ(text(audio1TitleEdit), "导演评论");
    EXPECT_EQ(text(audio1LangCombo), "jpn");
    pick(audio1LangCombo, 1);
    EXPECT_EQ(text(audio1TitleEdit), "国语（Mandarin）");
  }});
}

TEST_F(AppTest, LanguageListsTakeAtMostSixBytes) {
  writeConfig({{"1=AE", "1=ABCDEF"}});
  session({[&] {
    pick(jobCombo, 1);
    // Eight bytes are typed and six are kept, because the language list cuts its text at six
    // bytes.
    type(subtitle2LangCombo, "abcdefgh");
    EXPECT_EQ(text(subtitle2LangCombo), "abcdef");
  }});
}

}  // namespace
}  // namespace app::testing
