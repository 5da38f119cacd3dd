// muxbrisk-cli as a process: its help, its answers to bad usage, the job
// list, and data.ini beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "core/config_file.h"
#include "cli/cli_process.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

// Reinterprets a u8 literal's bytes as a std::string without converting them, so tests can compare
// non-ASCII text byte for byte with the program's UTF-8 output.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class CliProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // create_directories returns false when the folder already exists, so a clash with an earlier
    // name draws another random suffix until a new folder is made.
    do dir = fs::temp_directory_path() / ("muxbrisk-cli-test-" + std::to_string(random()));
    while (!fs::create_directories(dir));
    // installCli puts the program into the fresh folder, and runCli later launches that copy, so a
    // data.ini written beside it lands in dir.
    program = installCli(dir);
  }
  void TearDown() override {
    // The error_code overload of remove_all does not throw, so a leftover file that cannot be
    // removed does not fail the test at teardown.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  // Runs the installed program with args and returns its exit status and its captured stdout and
  // stderr as a CliRun.
  CliRun cli(const std::vector<std::string>& args) { return runCli(program, args); }

  fs::path dir, program;
};

// The top-level help must name every command, and each command's own --help must exit 0 and
// mention a text tied to that command, such as compose's note on doubling every % for a batch
// file.
TEST_F(CliProgram, HelpListsTheCommandsAndEachCommandsOptions) {
  CliRun help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* name : {"jobs", "compose", "check", "run", "batch"})
    EXPECT_NE(help.out.find(name), std::string::npos) << name;
  struct Case {
    const char* command;
    const char* mentions;
  };
  for (const Case& c : {Case{"compose", "--subtitle2-title"}, Case{"compose", "paste into a console"},
                        Case{"compose", "double every %"}, Case{"check", "fix"}, Case{"run", "--force"},
                        Case{"batch", "--jobs N"}}) {
    CliRun r = cli({c.command, "--help"});
    EXPECT_EQ(r.status, 0) << c.command;
    EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.command << ": " << r.out;
  }
}

// Each case is a usage mistake: the program must exit with 2, put a message naming the mistake on
// stderr, and leave stdout empty.
TEST_F(CliProgram, BadUsageIsExplainedAndEndsWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The cases fix which mistake is reported first: job 3 with no files names --video, and with
  // --video alone it names --audio1. Attached forms count too: -j0 is --jobs 0, --output= is an
  // empty file name, and the flag --overwrite refuses =1.
  const Case cases[] = {
      {{}, "Usage: muxbrisk-cli COMMAND"},
      {{"nope"}, "unknown command 'nope'"},
      {{"jobs", "x"}, "takes no arguments"},
      {{"compose"}, "no job given"},
      {{"compose", "9", "--video", "a.mkv"}, "no job '9'"},
      {{"compose", "3", "--video", "a.mkv", "--cover", "c.jpg"}, "job 3 does not take --cover (it takes video, audio 1)"},
      {{"check", "0", "--audio1-title", "x"}, "job 0 does not take --audio1-title"},
      {{"run", "3", "--bogus"}, "unknown option '--bogus'"},
      {{"compose", "3", "--video"}, "option '--video' needs a value"},
      {{"compose", "3", "a", "b"}, "unexpected argument 'a'"},
      {{"batch", "1"}, "needs a job and a folder"},
      {{"batch", "1", ".", "--jobs", "0"}, "--jobs takes a number"},
      {{"batch", "1", "no-such-folder"}, "cannot read the folder"},
      {{"batch", "1", ".", "-j0"}, "--jobs takes a number"},
      {{"compose", "3"}, "job 3 needs --video FILE"},
      {{"compose", "3", "--video", "a.mkv"}, "job 3 needs --audio1 FILE"},
      {{"compose", "3", "--video", "a.mkv", "--audio1", "b.ac3", "--output="}, "--output needs a file name"},
      {{"run", "3", "--overwrite=1"}, "option '--overwrite' takes no value"},
  };
  for (const Case& c : cases) {
    // Prints the argument list with any failure, since the message alone may not show which case
    // broke.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliProgram, TellsItsVersionAndTakesOutputAndAttachedValues) {
  // The option forms and the bare word version all print one exact line and exit 0.
  for (const char* option : {"--version", "-V", "version"}) {
    SCOPED_TRACE(option);
    const CliRun r = cli({option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Muxbrisk 1.0\n");
  }
  // Every command answers --version (and -V) with the same text, whatever
  // else its line holds.
  for (const std::string_view command : {"jobs", "compose", "check", "run", "batch", "get", "version"}) {
    for (const char* option : {"--version", "-V"}) {
      SCOPED_TRACE(std::string(command) + " " + option);
      // A stray x is otherwise a usage error (jobs x is "takes no arguments"), but the version
      // request must still win, with status 0 and nothing on stderr.
      const CliRun r = cli({std::string(command), "x", option});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out, "Muxbrisk 1.0\n");
      EXPECT_EQ(r.err, "");
    }
  }
  // Chinese characters, a blank and an accented letter in the target name check that --output and
  // the attached -o form carry UTF-8 unchanged into the composed line.
  const std::string chosen = utf8(u8"目标 é.mkv");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"compose", "3", "--video", "a.mkv", "--audio1", "b.ac3", "--output", chosen},
        std::vector<std::string>{"compose", "3", "--video", "a.mkv", "--audio1", "b.ac3", "-o" + chosen}}) {
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(chosen), std::string::npos) << r.out;
    // a_out.mkv is the name compose derives from a.mkv when no output is chosen; its absence shows
    // that the chosen name replaced it.
    EXPECT_EQ(r.out.find("a_out.mkv"), std::string::npos) << r.out;
  }
}

// A folder named data.ini cannot be read as a file. Every command that loads the jobs must then
// exit with 1, not the usage status 2, quote the path, give the reason and print nothing on
// stdout.
TEST_F(CliProgram, ADataIniThatCannotBeReadIsAnErrorWithItsReason) {
  fs::create_directories(dir / "data.ini");
  for (const char* command : {"jobs", "compose", "check", "run"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command};
    // The other commands get a complete line for job 3, so the unreadable data.ini is the only
    // fault left.
    if (std::string(command) != "jobs") args.insert(args.end(), {"3", "--video", "a.mkv", "--audio1", "b.ac3"});
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read data.ini '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("': it is a folder"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CliProgram, ReadsTheWindowsFileAndWritesItOnlyAsTheWindowWould) {
  // No data.ini: the default one appears, as on the window's first start.
  CliRun jobs = cli({"jobs"});
  EXPECT_EQ(jobs.status, 0);
  // Binary mode compares the bytes and line ends as they were written, with no translation.
  std::ifstream in(dir / "data.ini", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, core::defaultConfig());
  // Job 3's entry must show its number and name, then its scheme and note on their own indented
  // lines.
  EXPECT_NE(jobs.out.find(utf8(u8"3  3 添加单音轨(无字幕适用)\n    scheme:   AC (video, audio 1)\n"
                               u8"    note:     只适合无字幕，内嵌字幕会被洗掉\n")),
            std::string::npos)
      << jobs.out;

  // The user's own file is read, never rewritten.
  {
    // Renames job 0 in the default text; compose below picks the job by this new name, which shows
    // the edited file is the one read.
    std::string edited = core::defaultConfig();
    const std::string from = "0 添加封面图|", to = "0 封面|";
    edited.replace(edited.find(from), from.size(), to);
    std::ofstream(dir / "data.ini", std::ios::binary) << edited;
  }
  // An unchanged write time after the run shows the program did not rewrite the user's file.
  const auto before = fs::last_write_time(dir / "data.ini");
  CliRun byName = cli({"compose", utf8(u8"0 封面"), "--video", "a.mkv", "--cover", "c.jpg"});
  EXPECT_EQ(byName.status, 0) << byName.err;
  // With no --output the target is the video's stem plus _out: a.mkv gives a_out.mkv.
  EXPECT_EQ(byName.out, "ffmpeg -i a.mkv -i c.jpg -map 1 -map 0 -c copy -disposition:0 attached_pic -y a_out.mkv\n");
  EXPECT_EQ(fs::last_write_time(dir / "data.ini"), before);
}

// A check reports problems on stdout as findings and exits with 1. A missing --audio1, which
// compose treats as a usage error with status 2, is a finding with its fix here.
TEST_F(CliProgram, AMissingInputIsAFindingOfCheck) {
  struct Case {
    std::vector<std::string> args;
    std::string finding;
  };
  // A path inside the new, empty test folder, so nothing exists there.
  const std::string missing = (dir / "missing.mkv").string();
  const Case cases[] = {
      {{"check", "3", "--video", missing, "--audio1", missing}, "error: input 0 '" + missing + "' does not exist"},
      {{"check", "3", "--video", missing}, "error: no --audio1 given; job 3 needs it; fix: give --audio1 FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.finding), std::string::npos) << r.out;
  }
}

// A value holding a line break would run the rest of it as a command, and
// another control byte (an escape) reaches the terminal: it is refused, with
// the option named, and nothing is composed or run.
TEST_F(CliProgram, ALineBreakOrAControlByteInAnyValueIsRefusedAndNothingRuns) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string video = (dir / "v.mkv").string(), audio = (dir / "a.ac3").string();
  // Both \r and \n count as line breaks, alone or as \r\n, wherever they sit in the value. A value
  // holding an escape byte is refused as a control character, and each message names the option
  // that held it.
  const Case cases[] = {
      {{"compose", "3", "--video", video + "\ntouch pwned", "--audio1", audio}, "--video holds a line break"},
      {{"compose", "3", "--video", video, "--audio1", audio, "--audio1-title", "x\r\ntouch pwned"},
       "--audio1-title holds a line break"},
      {{"check", "3", "--video", video, "--audio1", audio, "--audio1-lang", "e\rng"},
       "--audio1-lang holds a line break"},
      {{"run", "3", "--video", video, "--audio1", audio + "\n", "--force"}, "--audio1 holds a line break"},
      {{"compose", "3", "--video", video, "--audio1", audio, "--output", video + "\ntouch pwned"},
       "--output holds a line break"},
      {{"run", "3", "--video", video, "--audio1", audio, "--output", video + "\r", "--force"},
       "--output holds a line break"},
      {{"compose", "3", "--video", video, "--audio1", audio, "--audio1-title", "\x1b]0;x\x07"},
       "--audio1-title holds a control character"},
      {{"compose", "3", "--video", video, "--audio1", audio, "--output", video + "\x1b[2J"},
       "--output holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    CliRun r = cli(c.args);
    EXPECT_EQ(r.status, 1);
    // Only compose is required to keep stdout empty; check and run may report the refusal as a
    // finding, so the message is looked for in both streams.
    if (c.args[0] == "compose") {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
  }
  // Nothing ran the text after a line break, and the forced run wrote no output from v.mkv.
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists(dir / "v_out.mkv"));
}

// compose prints a line to paste into a console: a cmd prompt expands
// %NAME% even inside quotes, so there a title that would make one is refused,
// with the way to the batch file's line, which --batch-file prints; bash and
// zsh read an exclamation mark in double quotes as history, so it comes in
// single quotes of its own.
TEST_F(CliProgram, ComposePrintsALineThatIsSafeWhereItIsPasted) {
  const std::string video = (dir / "v.mkv").string(), audio = (dir / "a.ac3").string();
  const std::vector<std::string> args = {"compose", "3", "--video", video, "--audio1", audio, "--audio1-title"};
  // with() appends to a job 3 line that ends in --audio1-title, so the first extra value becomes
  // the title.
  auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> all = args;
    all.insert(all.end(), more);
    return all;
  };
  // The path separator tells the platform: on Windows the line is tested against cmd's %
  // expansion, and elsewhere against the shells' history expansion.
  if (platform::kPathSeparator == '\\') {
    // A title holding a %…% pair together with a quote and & is refused with status 1 and nothing
    // on stdout, and the message points to --batch-file.
    CliRun console = cli(with({"%OS:n=\"%&echo pwned&"}));
    EXPECT_EQ(console.status, 1);
    EXPECT_EQ(console.out, "");
    EXPECT_NE(console.err.find("--audio1-title would not reach ffmpeg as one argument"), std::string::npos) << console.err;
    EXPECT_NE(console.err.find("--batch-file"), std::string::npos) << console.err;
    // For the batch-file line the same kind of title is accepted, and each % is doubled: %OS%
    // becomes %%OS%%.
    CliRun batch = cli(with({"%OS%", "--batch-file"}));
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_NE(batch.out.find("title=\"%%OS%%\""), std::string::npos) << batch.out;
    // A single % makes no pair, so the console line keeps 100% as it is.
    CliRun once = cli(with({"100%"}));
    EXPECT_EQ(once.status, 0) << once.err;
    EXPECT_NE(once.out.find("title=\"100%\""), std::string::npos) << once.out;
  } else {
    for (const bool batchFile : {false, true}) {
      // The console line and the batch-file line must quote the title the same way: the ! stands
      // alone in single quotes between double-quoted parts, so the ; and the rest stay inside
      // quotes.
      CliRun r = cli(batchFile ? with({"A!#:13;touch pwned;#", "--batch-file"}) : with({"A!#:13;touch pwned;#"}));
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("title=\"A\"'!'\"#:13;touch pwned;#\""), std::string::npos) << r.out;
    }
  }
}

// batch: a video whose name holds a line feed fails its check; no ffmpeg
// runs for it. (Windows names cannot hold one.)
TEST_F(CliProgram, BatchRefusesAVideoWhoseNameHoldsALineBreak) {
  // Windows file names cannot hold \n, so the case cannot be set up there.
  if (platform::kPathSeparator == '\\') GTEST_SKIP() << "no line break in a Windows file name";
  const fs::path folder = dir / "in";
  fs::create_directories(folder);
  // The content is no video; the line break in the name must be enough to fail the check.
  std::ofstream(folder / "x\ntouch pwned.mkv") << "not a video";
  CliRun r = cli({"batch", "3", folder.string()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("check failed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--video holds a line break"), std::string::npos) << r.out;
  // Only the planted file may remain in the folder, so the batch left no output or partial file
  // beside it.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++files;
  EXPECT_EQ(files, 1u) << "no output was written";
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

}  // namespace
}  // namespace cli::testing
