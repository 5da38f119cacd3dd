// Hostile values: a file name or a title never becomes shell syntax. Each is
// either refused, naming its field, or composed so that the shell hands it
// to the program as one argument; and a line where a value would not arrive
// whole is refused by the check after composing.
#include "core/command_check.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/command_text.h"
#include "core/hostile_values_test_cases.h"

namespace core {
namespace {

using Kind = CommandFault::Kind;

constexpr std::string_view kAudioJob =
    "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -metadata:s:a:0 language={al1} "
    "-metadata:s:a:0 title=\"{at1}\" -c:v copy -c:a copy {o}";

// Byte 0x80 is the euro sign of code page 936, a character of its own.
const std::string kEuro = "\x80";

TEST(ComposeChecked, HostileValuesAreRefusedOrArriveWhole) {
  for (Shell shell : {Shell::sh, Shell::cmd}) {
    for (const testing::HostileValue& h : testing::hostileValues()) {
      SCOPED_TRACE(std::string(shell == Shell::sh ? "sh: " : "cmd: ") + h.value);
      const std::string video = "/w/" + h.value + ".mkv";
      const CommandInputs in{.video = video, .audio1 = h.value, .audio1Language = "eng", .audio1Title = h.value};
      CommandFault fault{};
      const auto line = composeChecked(kAudioJob, in, shell, fault);
      if (h.refusedFor) {
        ASSERT_FALSE(line);
        EXPECT_EQ(fault.kind, *h.refusedFor);
        EXPECT_EQ(fault.placeholder, "{v}");  // the first field that holds it
        continue;
      }
      ASSERT_TRUE(line) << fault.detail;
      std::string error;
      const auto args = splitCommand(*line, shell, error);
      ASSERT_TRUE(args) << *line << ": " << error;
      const std::vector<std::string> want = {
          "ffmpeg", "-y", "-i", video, "-i", h.value, "-map", "0:v", "-map", "1:a", "-metadata:s:a:0",
          "language=eng", "-metadata:s:a:0", "title=" + h.value, "-c:v", "copy", "-c:a", "copy", outputPath(in)};
      EXPECT_EQ(*args, want) << *line;
    }
  }
}

TEST(ComposeChecked, NamesTheFieldThatHoldsALineBreak) {
  struct Case {
    CommandInputs in;
    std::string_view placeholder;
  };
  const Case cases[] = {
      {{.audio1Title = "x\ny"}, "{at1}"},
      {{.subtitle2Language = "e\rng"}, "{sl2}"},
      {{.video = "/v/a.mkv", .videoDirectory = "/v\n/"}, "{o}"},  // the folder lands only in the output
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placeholder);
    CommandFault fault{};
    EXPECT_FALSE(composeChecked(kAudioJob, c.in, Shell::sh, fault));
    EXPECT_EQ(fault.kind, Kind::lineBreak);
    EXPECT_EQ(fault.placeholder, c.placeholder);
  }
}

TEST(ComposeChecked, OrdinaryValuesComposeAsBefore) {
  const CommandInputs in{.video = "/v/我的 电影 第1集.mkv", .audio1 = "/a/音轨.ac3", .audio1Language = "chi",
                         .audio1Title = "国语（Mandarin）\"x\" 100%"};
  for (Shell shell : {Shell::sh, Shell::cmd}) {
    CommandFault fault{};
    EXPECT_EQ(composeChecked(kAudioJob, in, shell, fault), composeCommand(kAudioJob, in, shell));
  }
}

// The quoting decision steps by code page 936: 0x80 hides nothing, while a
// real two-byte character whose second byte equals '|' or '\' needs no quotes.
TEST(ComposeCommand, EuroSignHidesNoOperator) {
  struct Case {
    Shell shell;
    std::string value, composed;
  };
  const Case cases[] = {
      {Shell::cmd, "C:\\dl\\" + kEuro + "&calc," + kEuro + "x.mkv", "x \"C:\\dl\\" + kEuro + "&calc," + kEuro + "x.mkv\""},
      {Shell::cmd, kEuro + "%x", "x " + kEuro + "%%x"},
      {Shell::sh, kEuro + "|x", "x '" + kEuro + "|x'"},
      {Shell::sh, "/w/{a,b}.mkv", "x '/w/{a,b}.mkv'"},
      {Shell::sh, "/w/a!.mkv", "x '/w/a!.mkv'"},
      {Shell::cmd, "\xD8\x7C\x81\x5C", "x \xD8\x7C\x81\x5C"},  // 亅 and a character ending in 0x5C
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.composed);
    EXPECT_EQ(composeCommand("x {v}", {.video = c.value}, c.shell), c.composed);
  }
}

// The check after composing catches what a faulty quoting would let
// through: each line here is what a broken quoter might write, with the
// value's bytes marked.
TEST(FindValueNotWhole, CatchesAValueTheShellWouldRead) {
  struct Case {
    Shell shell;
    std::string before, written, after;  // template, value as written, template
    std::string value;                   // what the program must receive
  };
  const Case cases[] = {
      {Shell::cmd, "ffmpeg -i ", "a&calc", " -y", "a&calc"},
      {Shell::cmd, "ffmpeg -i ", "a b", " -y", "a b"},
      {Shell::cmd, "ffmpeg -i ", "%PATH%", " -y", "%PATH%"},
      {Shell::cmd, "ffmpeg title=\"", "x\"&calc", "\"", "x\"&calc"},
      {Shell::cmd, "ffmpeg title=\"", "x\\", "\" -y", "x\\"},
      {Shell::cmd, "ffmpeg -i ", "a^", " -y", "a^"},
      {Shell::sh, "ffmpeg -i ", "a b", " -y", "a b"},
      {Shell::sh, "ffmpeg -i ", "$(calc)", " -y", "$(calc)"},
      {Shell::sh, "ffmpeg title=\"", "`calc`", "\"", "`calc`"},
      {Shell::sh, "ffmpeg -i ", "{a,b}", " -y", "{a,b}"},
      {Shell::sh, "ffmpeg -i ", "a;calc", " -y", "a;calc"},
      {Shell::sh, "ffmpeg -i ", "#x", " -y", "#x"},
      {Shell::sh, "ffmpeg -i $", "HOME", " -y", "HOME"},  // the template's '$' takes the value in
      {Shell::sh, "ffmpeg title=\"", "x\\", "\" -y", "x\\"},
      {Shell::sh, "ffmpeg -i '", "it's", "' -y", "it's"},
      {Shell::sh, "ffmpeg title=\"", "a!#:1", "\" -y", "a!#:1"},  // history, in an interactive shell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.written + c.after);
    TaggedLine line;
    line.add(c.before, -1);
    line.add(c.written, 0);
    line.add(c.after, -1);
    const auto fault = findValueNotWhole(line, {c.value}, c.shell);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->run, 0u);
    EXPECT_FALSE(fault->detail.empty());
  }
}

TEST(FindValueNotWhole, LeavesTheTemplatesOwnSyntaxAlone) {
  struct Case {
    Shell shell;
    std::string before, written, after, value;
  };
  const Case cases[] = {
      {Shell::sh, "ffmpeg -i ", "'a b'", " -y 2>&1 | tee \"$HOME/log\"", "a b"},
      {Shell::cmd, "ffmpeg -i ", "\"a&b\"", " -y > %TEMP%\\log 2>&1", "a&b"},
      {Shell::cmd, "ffmpeg -i ", "a^&b", " -y\r\necho %%done", "a&b"},
      {Shell::cmd, "%~dp0ffmpeg -i ", "a", " %~nx1 %1 -y", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.written + c.after);
    TaggedLine line;
    line.add(c.before, -1);
    line.add(c.written, 0);
    line.add(c.after, -1);
    const auto fault = findValueNotWhole(line, {c.value}, c.shell);
    EXPECT_FALSE(fault) << fault->detail;
  }
}

// The console form of cmd is what a user pastes at a cmd prompt, where
// "%NAME%", "%NAME:~1,3%" and "%NAME:a=b%" expand inside quotes too and
// nothing escapes a percent sign: a value that would take part in such a
// stretch is refused there, though the batch file's line carries it.
TEST(ComposeChecked, ConsoleFormRefusesAValueACmdPromptWouldExpand) {
  struct Case {
    std::string audio, title;
    std::optional<std::string> console;  // the printed line's title argument; nullopt: refused
  };
  const Case cases[] = {
      {"/a/x.ac3", "%OS%", std::nullopt},
      {"/a/x.ac3", "%OS:n=\"%&echo pwned&", std::nullopt},
      {"/a/x.ac3", "%PATH:~0,3%", std::nullopt},
      {"/a/x.ac3", "%PATH%", std::nullopt},
      {"/a/5%.ac3", "7%", std::nullopt},  // one sign in each value, a name between them
      {"/a/x.ac3", "100%", "title=\"100%\""},
      {"/a/x.ac3", "a % b", "title=\"a % b\""},
      {"/a/x.ac3", "%", "title=\"%\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const CommandInputs in{.video = "/v/a.mkv", .audio1 = c.audio, .audio1Language = "eng", .audio1Title = c.title};
    CommandFault fault{};
    const auto batch = composeChecked(kAudioJob, in, Shell::cmd, fault, LineForm::batchFile);
    ASSERT_TRUE(batch) << fault.detail;
    const auto console = composeChecked(kAudioJob, in, Shell::cmd, fault, LineForm::console);
    if (!c.console) {
      EXPECT_FALSE(console) << *console;
      EXPECT_EQ(fault.kind, Kind::notWhole);
      EXPECT_NE(fault.detail.find("variable"), std::string::npos) << fault.detail;
      continue;
    }
    ASSERT_TRUE(console) << fault.detail;
    EXPECT_EQ(*console, consoleLine(*batch, Shell::cmd));
    EXPECT_NE(console->find(*c.console), std::string::npos) << *console;
  }
  // sh reads the pasted line as the batch file's.
  const CommandInputs in{.video = "/v/a.mkv", .audio1 = "/a/x.ac3", .audio1Title = "%PATH% a!b"};
  CommandFault fault{};
  EXPECT_EQ(composeChecked(kAudioJob, in, Shell::sh, fault, LineForm::console),
            composeChecked(kAudioJob, in, Shell::sh, fault, LineForm::batchFile));
}

// The model of a cmd prompt in the check: a stretch between two percent
// signs that holds a value's byte is a fault; the template's own is not.
TEST(FindValueNotWhole, AtACmdPromptAVariablesNameHoldsNoValue) {
  struct Case {
    std::string before, written, after, value;
    bool fault;
  };
  const Case cases[] = {
      {"ffmpeg title=\"", "%OS%", "\"", "%OS%", true},
      {"ffmpeg title=\"%", "x", "%\"", "x", true},  // the template's signs around a value
      {"ffmpeg title=\"", "50%", "\" %TEMP%\\o.mkv", "50%", true},
      {"ffmpeg title=\"", "50%", "\" o.mkv", "50%", false},
      {"%TEMP%\\ffmpeg title=\"", "a", "\"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + c.written + c.after);
    TaggedLine line;
    line.add(c.before, -1);
    line.add(c.written, 0);
    line.add(c.after, -1);
    const auto fault = findValueNotWhole(line, {c.value}, Shell::cmd, LineForm::console);
    EXPECT_EQ(fault.has_value(), c.fault) << (fault ? fault->detail : "");
  }
}

}  // namespace
}  // namespace core
