// `muxbrisk-cli get` as a user runs it: what it writes on its two streams
// for retries, failures and finished downloads, and its exit statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "cli/cli_process.h"
#include "platform/socket.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scripted_http_server.h"

namespace cli::testing {
namespace {

namespace fs = std::filesystem;

std::string arg(const fs::path& p) { return platform::gbkToUtf8(platform::gbkPath(p)); }

class GetProgram : public ::testing::Test {
 protected:
  void SetUp() override { program_ = installCli(dir_.path()); }
  CliRun get(std::vector<std::string> args) {
    args.insert(args.begin(), "get");
    return runCli(program_, args);
  }

  const testsupport::ScratchFolder dir_{"get-program"};
  fs::path program_;
};

// A refused connection is retried a few times, each retry a line with its
// number, wait and cause, and then the download fails with that cause.
TEST_F(GetProgram, ARefusedConnectionIsRetriedALineEachAndFailsWithItsCause) {
  int port = 0;
  {
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0, 1));
    port = listener.port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x.bin";
  const CliRun r = get({"--retries", "2", "--retry-wait", "10", "-d", arg(dir_.path()), url});
  EXPECT_EQ(r.status, 7) << r.err;
  EXPECT_EQ(r.err,
            "retrying 1/2 in 10 ms: connection refused\n"
            "retrying 2/2 in 10 ms: connection refused\n"
            "muxbrisk-cli get: cannot download " + url + ": connection refused\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(dir_.fileNames().size() == 1) << "only the program itself";
}

TEST_F(GetProgram, SavedLinesTheSummaryAndTheStatusForSeveralUrls) {
  const std::string body = testsupport::patternBytes(300000);
  testsupport::SourceOptions versioned;  // outlives the server's threads
  testsupport::ScriptedHttpServer server;
  // A file with a version (an ETag), so that no notice joins the lines.
  versioned.extraLines = {"ETag: \"one\""};
  server.on("/one.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, versioned); });
  server.on("/two.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, versioned); });
  fs::create_directories(dir_.path() / "out");
  const std::string folder = arg(dir_.path() / "out");

  struct Case {
    std::vector<std::string> urls;
    int status;
    std::string out;  // a regular expression for the whole standard output
    std::string err;  // the whole standard error
  };
  const std::string saved = R"(Saved .*[/\\]out[/\\]%s \(293\.0 KiB in [0-9.]+ s, ([0-9.]+ [KMG]?i?B/s|-)\)\n)";
  auto savedLine = [&](const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, saved.c_str(), name);
    return std::string(text);
  };
  const Case cases[] = {
      {{server.url("/one.bin")}, 0, savedLine("one\\.bin"), ""},
      {{server.url("/one.bin"), server.url("/two.bin")}, 0,
       savedLine("one\\(1\\)\\.bin") + savedLine("two\\.bin") +
           R"(2 downloads: 2 saved, 0 failed \(585\.9 KiB in [0-9.]+ s, ([0-9.]+ [KMG]?i?B/s|-)\)\n)",
       ""},
      {{server.url("/gone.bin"), server.url("/two.bin")}, 22,
       savedLine("two\\(1\\)\\.bin") + R"(2 downloads: 1 saved, 1 failed \(293\.0 KiB in .*\)\n)",
       "muxbrisk-cli get: cannot download " + server.url("/gone.bin") + ": 404 Not Found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.urls));
    std::vector<std::string> args = {"--retries", "1", "--retry-wait", "10", "-d", folder};
    args.insert(args.end(), c.urls.begin(), c.urls.end());
    const CliRun r = get(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
  // Quiet: nothing but the errors.
  const CliRun quiet = get({"-q", "-d", folder, server.url("/one.bin"), server.url("/gone.bin")});
  EXPECT_EQ(quiet.status, 22);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "muxbrisk-cli get: cannot download " + server.url("/gone.bin") + ": 404 Not Found\n");
}

// A file fetched over several connections from a server that names no
// version of it (no ETag, no Last-Modified) could mix versions: the program
// says so on its error stream, without -v and with -q too. One connection,
// or a server that names a version, needs no such line.
TEST_F(GetProgram, PartsThatCouldMixVersionsAreSaid) {
  const std::string body = testsupport::patternBytes(300000);
  testsupport::SourceOptions etag, date;  // outlives the server's threads
  testsupport::ScriptedHttpServer server;
  etag.extraLines = {"ETag: \"one\""};
  date.extraLines = {"Last-Modified: Mon, 01 Jan 2024 12:00:00 GMT"};
  server.on("/plain.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  server.on("/etag.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, etag); });
  server.on("/date.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, date); });
  const std::string notice =
      "muxbrisk-cli get: warning: the server names no version of the file (no ETag, no date): its parts, fetched "
      "over several connections, could come from different versions\n";
  const struct {
    const char* target;
    std::vector<std::string> options;
    bool said;
  } cases[] = {
      {"/plain.bin", {}, true},        {"/plain.bin", {"-q"}, true}, {"/plain.bin", {"-n", "1"}, false},
      {"/etag.bin", {}, false},        {"/date.bin", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + ::testing::PrintToString(c.options));
    fs::remove_all(dir_.path() / "out");
    fs::create_directories(dir_.path() / "out");
    std::vector<std::string> args = {"--retries", "1", "--retry-wait", "10", "-d", arg(dir_.path() / "out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(server.url(c.target));
    const CliRun r = get(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.said ? notice : "");
  }
}

// -o - writes the body to standard output and nothing else there, over one
// connection, and leaves no file behind.
TEST_F(GetProgram, OutputDashWritesTheBodyToStandardOutputOnly) {
  const std::string body = testsupport::patternBytes(300000);
  testsupport::SourceOptions versioned;  // outlives the server's threads
  testsupport::ScriptedHttpServer server;
  versioned.extraLines = {"ETag: \"one\""};
  server.on("/one.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, versioned); });
  const auto before = dir_.fileNames();
  const CliRun r = get({"-o", "-", server.url("/one.bin")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == body) << r.out.size() << " bytes";
  EXPECT_TRUE(std::regex_match(r.err, std::regex(R"(Saved standard output \(293\.0 KiB in .*\)\n)"))) << r.err;
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(dir_.fileNames(), before);

  // A connection cut short goes on from where it was: standard output
  // still holds every byte once, in order.
  server.on("/cut.bin", [&](const testsupport::Request& r) {
    testsupport::Reply reply = testsupport::serveSource(r, body, versioned);
    if (r.indexOnRoute == 0) reply.cutAfter = 100000;
    return reply;
  });
  const CliRun cut = get({"--retry-wait", "10", "-o", "-", server.url("/cut.bin")});
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_TRUE(cut.out == body) << cut.out.size() << " bytes";
  EXPECT_EQ(server.requestsFor("/cut.bin").size(), 2u);
  EXPECT_EQ(dir_.fileNames(), before);
}

// Everything the program says is English, the -v log with ISO dates
// included; a proxy that cannot be reached is named as the proxy, with the
// proxy's status.
TEST_F(GetProgram, TheLogIsEnglishAndAProxyThatIsDownIsNamed) {
  int port = 0;
  {
    platform::TcpListener listener;
    ASSERT_TRUE(listener.listen("127.0.0.1", 0, 1));
    port = listener.port();
  }
  const std::string body = testsupport::patternBytes(100000);
  testsupport::ScriptedHttpServer server;
  server.on("/one.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  const auto english = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  const CliRun logged = get({"-v", "-d", arg(dir_.path()), server.url("/one.bin")});
  EXPECT_EQ(logged.status, 0) << logged.err;
  EXPECT_TRUE(english(logged.err)) << logged.err;
  EXPECT_TRUE(std::regex_search(logged.err, std::regex(R"(\[0\] \d{4}-\d\d-\d\d \d\d:\d\d:\d\d connecting to \[127\.0\.0\.1:)")))
      << logged.err;

  const CliRun r = get({"-v", "--retries", "1", "--retry-wait", "10", "--proxy", "127.0.0.1:" + std::to_string(port),
                        "-d", arg(dir_.path()), server.url("/two.bin")});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_TRUE(english(r.err)) << r.err;
  EXPECT_NE(r.err.find("connecting to the proxy [127.0.0.1:" + std::to_string(port) + "]"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot download " + server.url("/two.bin") + ": cannot connect to the proxy\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(server.requestsFor("/two.bin").empty()) << "nothing went round the proxy";
}

// Several connections that fail alike say their retry once: here every
// connection after the first gets 503, and the first reads its pieces
// slowly.
TEST_F(GetProgram, ConnectionsFailingAlikeSayTheirRetryOnce) {
  const std::string body = testsupport::patternBytes(2000000);
  testsupport::SourceOptions versioned;  // outlives the server's threads
  testsupport::ScriptedHttpServer server;
  server.keepConnections(true);
  versioned.extraLines = {"ETag: \"one\""};
  server.on("/f.bin", [&](const testsupport::Request& r) {
    if (r.connection == 0) {
      testsupport::Reply first = testsupport::serveSource(r, body, versioned);
      first.pieceBytes = 65536;
      first.pieceDelay = std::chrono::milliseconds(20);
      return first;
    }
    testsupport::Reply busy;
    busy.head = testsupport::head("503 Service Unavailable", {"Content-Length: 0"});
    return busy;
  });
  // A second's wait: the connections' first failures, however late each
  // thread starts on a loaded machine, fall within one wait of each other.
  const CliRun r = get({"-n", "5", "--retries", "2", "--retry-wait", "1000", "-d", arg(dir_.path()),
                        server.url("/f.bin")});
  const auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = r.err.find(text); at != std::string::npos; at = r.err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(server.requests().size(), 3u) << "several connections asked";
  EXPECT_EQ(count("retrying 1/2 in 1 s: 503 Service Unavailable\n"), 1u) << r.err;
  EXPECT_LE(count("retrying 2/2 in 1 s: 503 Service Unavailable\n"), 1u) << r.err;
}

TEST_F(GetProgram, BadUsageEndsWithTwoBeforeAnythingIsFetched) {
  testsupport::ScriptedHttpServer server;
  const CliRun r = get({server.url("/a.bin"), "-l", "10X"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("muxbrisk-cli get: --limit takes bytes per second"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Try 'muxbrisk-cli get --help'."), std::string::npos) << r.err;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace cli::testing
