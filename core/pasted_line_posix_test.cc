// A composed line pasted into an interactive bash: history expansion is on
// there ("!#:13" inserts a word of the line typed so far, quote included), as
// it is in zsh. Every hostile value must reach the program whole, through
// bare, double-quoted and single-quoted places of a template, or be refused,
// and nothing the value holds may run.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/command_text.h"
#include "core/hostile_values_test_cases.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// The title in double quotes at word 13, as in the window's audio jobs; the
// second title in single quotes.
constexpr std::string_view kTemplate =
    "ffmpeg -y -i {v} -i {a1} -map 0:v -map 1:a -metadata:s:a:0 language={al1} "
    "-metadata:s:a:0 title=\"{at1}\" -metadata:s:a:1 title='{at2}' {o}";

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single-quoted for the shell that runs bash.
std::string quotedForSystem(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Each argument the stand-in ffmpeg received, in the order given.
std::vector<std::string> splitRecord(const std::string& record) {
  std::vector<std::string> args;
  std::istringstream in(record);
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  return args;
}

TEST(PastedLine, AnInteractiveBashHandsEachValueOverWhole) {
  const fs::path dir = fs::temp_directory_path() / ("muxbrisk-pasted-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path record = dir / "args";
  for (const testing::HostileValue& h : testing::hostileValues()) {
    SCOPED_TRACE(h.value);
    const std::string video = "/w/" + h.value + ".mkv";
    const CommandInputs in{.video = video, .audio1 = h.value, .audio1Language = "eng", .audio1Title = h.value,
                           .audio2Title = h.value};
    CommandFault fault{};
    const auto line = composeChecked(kTemplate, in, Shell::sh, fault, LineForm::console);
    if (h.refusedFor) {
      EXPECT_FALSE(line);
      continue;
    }
    ASSERT_TRUE(line) << fault.detail;
    fs::remove(record);
    fs::remove(dir / "pwned");
    // The stand-in records every argument with a NUL after it; the line is
    // typed into the shell as a user pastes it.
    const fs::path input = dir / "input";
    std::ofstream(input, std::ios::binary)
        << "cd " << quotedForSystem(dir.string()) << "\n"
        << "ffmpeg() { for a in \"$@\"; do printf '%s\\0' \"$a\"; done > args; }\n"
        << *line << "\n";
    const std::string command = "cd " + quotedForSystem(dir.string()) + " && HISTFILE=" +
                                quotedForSystem((dir / "history").string()) +
                                " bash --norc --noprofile -i < input > output 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readAll(dir / "output");
    EXPECT_FALSE(fs::exists(dir / "pwned")) << *line;
    const std::vector<std::string> want = {
        "-y", "-i", video, "-i", h.value, "-map", "0:v", "-map", "1:a", "-metadata:s:a:0", "language=eng",
        "-metadata:s:a:0", "title=" + h.value, "-metadata:s:a:1", "title=" + h.value, outputPath(in)};
    EXPECT_EQ(splitRecord(readAll(record)), want) << *line << "\n" << readAll(dir / "output");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace core
