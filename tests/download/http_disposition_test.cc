// File names a server suggests with Content-Disposition: a plain name is
// used, anything else is reduced to a harmless name inside the download
// directory or replaced by the name from the URL.
#include <gtest/gtest.h>

#include "tests/download/download_checks.h"
#include "tests/download/download_run.h"
#include "tests/support/scripted_http_server.h"

namespace dltest {
namespace {

using testsupport::Request;
using testsupport::ScriptedHttpServer;
using testsupport::serveSource;

struct DispositionCase {
  const char* name;
  std::string value;     // of the Content-Disposition line
  const char* fileName;  // the name the file must get; "" when any harmless one will do
};

void PrintTo(const DispositionCase& c, std::ostream* os) { *os << c.name; }

bool harmless(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

class DispositionTest : public ::testing::TestWithParam<DispositionCase> {};

TEST_P(DispositionTest, NamesAFileInsideTheDirectory) {
  const DispositionCase& c = GetParam();
  const std::string source = testsupport::patternBytes(3000);
  ScriptedHttpServer server;
  server.on("/from-url.bin", [&](const Request& r) {
    return serveSource(r, source, {.extraLines = {"Content-Disposition: " + c.value}});
  });
  // Downloads go two levels down, so that a name climbing out would land in
  // the test's own directory and show.
  TestDirectory top;
  const auto downloads = top.path() / "a" / "b";
  std::filesystem::create_directories(downloads);
  const DownloadRun run = runDownload({.url = server.url("/from-url.bin"), .directory = downloads});
  ASSERT_TRUE(run.ended) << run.logText();
  const auto files = top.fileNames();
  if (!run.complete) {
    EXPECT_TRUE(run.loggedFailure()) << run.logText();
    for (const auto& f : files) EXPECT_EQ(f.rfind("a/b/", 0), 0u) << f;
    return;
  }
  ASSERT_EQ(files.size(), 1u) << run.logText();
  ASSERT_EQ(files.front().rfind("a/b/", 0), 0u) << "created outside the download directory: " << files.front();
  const std::string name = files.front().substr(4);
  EXPECT_TRUE(harmless(name)) << name;
  if (*c.fileName) {
    EXPECT_EQ(name, c.fileName);
  }
  EXPECT_EQ(firstDifference(readWhole(downloads / name), source), "");
}

INSTANTIATE_TEST_SUITE_P(
    HttpDisposition, DispositionTest,
    ::testing::Values(
        DispositionCase{"Plain", "attachment; filename=plain.bin", "plain.bin"},
        DispositionCase{"Quoted", "attachment; filename=\"with blank.bin\"; size=3000", "with blank.bin"},
        DispositionCase{"Traversal", "attachment; filename=\"../../x.bin\"", "x.bin"},
        DispositionCase{"TraversalWithBackslashes", "attachment; filename=\"..\\..\\y.bin\"", "y.bin"},
        DispositionCase{"Absolute", "attachment; filename=/tmp/abs.bin", "abs.bin"},
        DispositionCase{"AbsoluteWithDrive", "attachment; filename=\"C:\\Windows\\drive.bin\"", "drive.bin"},
        DispositionCase{"OnlyDotDot", "attachment; filename=\"..\"", "from-url.bin"},
        DispositionCase{"LeadingDot", "attachment; filename=.profile", "from-url.bin"},
        DispositionCase{"ControlCharacter", "attachment; filename=\"a\x01z.bin\"", "from-url.bin"},
        DispositionCase{"ControlAfterALeadByte", "attachment; filename=\"a\x81\x01z.bin\"", ""},
        DispositionCase{"SeparatorAfterALeadByte", "attachment; filename=\"a\x81/z.bin\"", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dltest
