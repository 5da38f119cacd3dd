// The console program composes what the window composes: the same inputs
// through the headless window and through muxbrisk-cli compose, with the
// same data.ini beside both. The window shows a batch file's line, the
// console program a console's.
#include "app/app_fixture.h"
#include "core/command_text.h"
#include "cli/cli_process.h"
#include "platform/encoding.h"

namespace app::testing {
namespace {

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Case {
  int job;
  std::vector<std::pair<Id, std::string>> files;   // path box, path (UTF-8, "/" for the separator)
  std::vector<std::pair<Id, std::string>> titles;  // title box, text (UTF-8)
  std::vector<std::pair<Id, int>> languages;       // language list, item
  std::vector<std::string> options;                // the same for the console program
};

TEST_F(AppTest, TheConsoleProgramComposesWhatTheWindowComposes) {
  const Case cases[] = {
      {0, {{videoPathEdit, "/v/a.mkv"}, {coverPathEdit, "/p/c.jpg"}}, {}, {},
       {"--video", "/v/a.mkv", "--cover", "/p/c.jpg"}},
      {1, {{videoPathEdit, "/v/My Movie (2020).mp4"}, {subtitle1PathEdit, "/s/Director's Cut.srt"}},
       {{subtitle1TitleEdit, utf8(u8"他说\"你好\" & 100% $HOME")}}, {{subtitle1LangCombo, 2}},
       {"--video", "/v/My Movie (2020).mp4", "--subtitle1", "/s/Director's Cut.srt", "--subtitle1-lang", "chi",
        "--subtitle1-title", utf8(u8"他说\"你好\" & 100% $HOME")}},
      {2, {{videoPathEdit, utf8(u8"/影片 目录/a&b.mkv")}, {subtitle1PathEdit, "/s/100%.srt"}, {subtitle2PathEdit, "/s/$HOME.ass"}},
       {}, {},
       {"--video", utf8(u8"/影片 目录/a&b.mkv"), "--subtitle1", "/s/100%.srt", "--subtitle2", "/s/$HOME.ass"}},
      {6, {{videoPathEdit, "/v/x^y.mkv"}, {audio1PathEdit, "/a/1.ac3"}, {audio2PathEdit, "/a/b c.flac"}},
       {{audio2TitleEdit, "it's"}}, {{audio1LangCombo, 1}},
       {"--video", "/v/x^y.mkv", "--audio1", "/a/1.ac3", "--audio1-lang", "chi", "--audio1-title", utf8(u8"国语（Mandarin）"),
        "--audio2", "/a/b c.flac", "--audio2-title", "it's"}},
  };
  const auto program = cli::testing::installCli(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    std::string composed;
    session({[&] {
      pick(jobCombo, c.job);
      for (const auto& [box, path] : c.files) dropFiles(box, {platform::utf8ToGbk(P(path))});
      for (const auto& [list, item] : c.languages) pick(list, item);
      for (const auto& [box, title] : c.titles) type(box, platform::utf8ToGbk(title));
      click(generateButton);
      composed = text(commandEdit);
    }});
    std::vector<std::string> args = {"compose", std::to_string(c.job)};
    for (size_t i = 0; i < c.options.size(); ++i) args.push_back(i % 2 ? P(c.options[i]) : c.options[i]);
    // Titles and codes are not paths.
    for (size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i].ends_with("-title") || args[i].ends_with("-lang")) args[i + 1] = c.options[i - 1];
    const cli::testing::CliRun run = cli::testing::runCli(program, args);
    EXPECT_EQ(run.status, 0) << run.err;
    // The window shows the batch file's line; the console program prints
    // the line for a console, where cmd wants a percent sign once.
    EXPECT_EQ(run.out, platform::gbkToUtf8(core::consoleLine(composed, core::nativeShell())) + "\n");
    if (core::nativeShell() == core::Shell::cmd && c.job == 2) {
      EXPECT_NE(composed.find("100%%.srt"), std::string::npos) << composed;
      EXPECT_NE(run.out.find("100%.srt"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("%%"), std::string::npos) << run.out;
    }
  }
}

}  // namespace
}  // namespace app::testing
