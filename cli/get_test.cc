// `muxbrisk-cli get` in the test process: its options and their errors, where
// files go and how they are named, and what the server sees.
#include "cli/get.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "cli/command.h"
#include "downlib/resume_record.h"
#include "downlib/version.h"
#include "platform/encoding.h"
#include "platform/fs_path.h"
#include "platform/path.h"
#include "platform/socket.h"
#include "tests/support/engine_harness.h"
#include "tests/support/range_file_server.h"
#include "tests/support/scripted_http_server.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

using testsupport::readWhole;

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// A path as an argument of the command (UTF-8).
std::string arg(const fs::path& p) { return platform::gbkToUtf8(platform::gbkPath(p)); }

// The names in `dir` as UTF-8, sorted: on Windows what the file system holds
// in UTF-16, turned back through the program's GBK text.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(arg(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// A port that was free a moment ago: nothing listens there.
int closedPort() {
  platform::TcpListener listener;
  EXPECT_TRUE(listener.listen("127.0.0.1", 0, 1));
  return listener.port();
}

class GetCommand : public ::testing::Test {
 protected:
  const testsupport::ScratchFolder dir_{"get"};
  const std::vector<std::string> fast_ = {"--retries", "1", "--retry-wait", "10"};
};

TEST_F(GetCommand, EveryOptionsErrorIsAUsageErrorThatSaysWhatIsWrong) {
  const std::string u = "http://127.0.0.1/a.bin";
  const std::string folder = arg(dir_.path());
  fs::create_directories(dir_.path() / "sub");
  std::ofstream(dir_.path() / "empty.txt") << "# only a comment\n\n   \n";
  // A list whose line holds a NUL or another control byte in its host.
  std::ofstream(dir_.path() / "zero-byte.txt", std::ios::binary) << std::string("https://localhost\0.other.test/f\n", 32);
  std::ofstream(dir_.path() / "escape.txt", std::ios::binary) << "https://local\x1bhost/f\n";
  const std::string absolute = arg(dir_.path() / "abs.bin");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no URL given"},
      {{"-n"}, "option '-n' needs a value"},
      {{"--frobnicate", u}, "unknown option '--frobnicate'"},
      {{"--continue=yes", u}, "option '--continue' takes no value"},
      {{"gopher://127.0.0.1/a"}, "not a URL the downloader knows: 'gopher://127.0.0.1/a'"},
      // Recognised by the engine, but a scheme without a transport.
      {{"rtsp://127.0.0.1/live.rm"}, "not a URL the downloader knows: 'rtsp://127.0.0.1/live.rm'"},
      {{u, "ftp:/x"}, "not a URL the downloader knows: 'ftp:/x'"},
      {{"-c", "-o", "-", u}, "-c continues a file, and -o - writes to standard output"},
      {{"-n", "0", u}, "--connections takes a number from 1 to 64, not '0'"},
      {{"-n", "x", u}, "--connections takes a number from 1 to 64, not 'x'"},
      {{"-n65", u}, "--connections takes a number from 1 to 64, not '65'"},
      {{"-j", "0", u}, "--jobs takes a number from 1 to 16, not '0'"},
      {{"-j17", u}, "--jobs takes a number from 1 to 16, not '17'"},
      {{"--retries", "many", u}, "--retries takes a number from 0 to 1000000, not 'many'"},
      {{"--retry-wait", "", u}, "--retry-wait takes a number from 0 to 86400000, not ''"},
      {{"--retry-wait", "-1", u}, "--retry-wait takes a number from 0 to 86400000"},
      {{"-l", "-5", u}, "--limit takes bytes per second"},
      {{"-l", "3T", u}, "not '3T'"},
      {{"-l", "2G", u}, "up to 2147483647"},
      {{"-l", "1.5M", u}, "not '1.5M'"},
      {{"--proxy", "proxyhost", u}, "not 'proxyhost'"},
      {{"--proxy", "socks5://h:1080", u}, "not 'socks5://h:1080'"},
      {{"--proxy", "h:0", u}, "not 'h:0'"},
      {{"--proxy", "user:pw@h:8080", u}, "not 'user:pw@h:8080'"},
      {{"--ca-certificate", arg(dir_.path() / "missing.pem"), u}, "--ca-certificate: cannot read the file"},
      {{"--ca-certificate", folder, u}, "--ca-certificate: cannot read the file"},
      {{"-d", "", u}, "-d needs a folder"},
      {{"-d", arg(dir_.path() / "nowhere"), u}, "-d: no folder '"},
      {{"-o", "", u}, "-o needs a file name"},
      {{"-o", "f.bin", u, u}, "-o FILE takes one URL, and 2 are given"},
      {{"-o", folder, u}, "is a folder; -d DIR chooses the folder"},
      {{"-d", folder, "-o", "sub", u}, "is a folder"},
      {{"-o", arg(dir_.path() / "nowhere" / "f.bin"), u}, "-o: no folder '"},
      {{"-d", folder, "-o", absolute, u}, "is absolute"},
      {{"-i", arg(dir_.path() / "missing.txt")}, "-i: cannot read the file"},
      {{"-i", arg(dir_.path() / "empty.txt")}, "no URL given (the input file holds none)"},
      {{"-i", arg(dir_.path() / "zero-byte.txt")}, "not a URL the downloader knows: 'https://localhost?.other.test/f'"},
      {{"-i", arg(dir_.path() / "escape.txt")}, "not a URL the downloader knows: 'https://local?host/f'"},
      {{"https://local host/f"}, "not a URL the downloader knows: 'https://local host/f'"},
      {{"-q", "-v", u}, "-q and -v cannot go together"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string error;
    EXPECT_FALSE(readGetRequest(c.args, error).has_value());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(runGet(c.args), kBadUsage);
  }
}

TEST_F(GetCommand, OptionsSetTheTaskAndTheConsoleDefaultsAreShort) {
  std::ofstream(dir_.path() / "roots.pem") << "-----BEGIN CERTIFICATE-----\n";
  std::string error;
  const auto plain = readGetRequest({"http://127.0.0.1/a"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->param.connectionCount, 5);
  EXPECT_EQ(plain->param.retryCount, 5);
  EXPECT_EQ(plain->param.retryWaitMs, 2000);
  EXPECT_EQ(plain->param.speedLimit, 0);
  EXPECT_FALSE(plain->param.resume);
  EXPECT_TRUE(plain->param.proxy.empty());
  EXPECT_TRUE(plain->directory.empty());
  EXPECT_TRUE(plain->outputFile.empty());

  const auto all = readGetRequest({"-n3", "-c", "-l", "500K", "--proxy", "http://Proxy.local:3128/", "--retries", "0",
                                   "--retry-wait=250", "--ca-certificate", arg(dir_.path() / "roots.pem"), "-q", "-d",
                                   arg(dir_.path()), "http://127.0.0.1/a", "ftp://127.0.0.1/b"},
                                  error);
  ASSERT_TRUE(all) << error;
  EXPECT_EQ(all->param.connectionCount, 3);
  EXPECT_TRUE(all->param.resume);
  EXPECT_EQ(all->param.speedLimit, 500 * 1024);
  EXPECT_EQ(all->param.proxy, "Proxy.local:3128");
  EXPECT_EQ(all->param.retryCount, 0);
  EXPECT_EQ(all->param.retryWaitMs, 250);
  EXPECT_EQ(all->param.caCertificateFile, platform::gbkPath(dir_.path() / "roots.pem"));
  EXPECT_TRUE(all->quiet);
  EXPECT_EQ(all->urls, (std::vector<std::string>{"http://127.0.0.1/a", "ftp://127.0.0.1/b"}));
  EXPECT_EQ(all->directory.back(), platform::kPathSeparator);
}

TEST(GetRate, SuffixesAre1024BasedByTable) {
  struct Case {
    const char* text;
    std::optional<int32_t> rate;
  };
  const Case cases[] = {
      {"0", 0},           {"1500", 1500},           {"1K", 1024},    {"2k", 2048},
      {"3M", 3145728},    {"1G", 1073741824},       {"1g", 1073741824}, {"2047M", 2146435072},
      {"2147483647", 2147483647}, {"2G", std::nullopt}, {"2147483648", std::nullopt}, {"1.5K", std::nullopt},
      {"", std::nullopt}, {"K", std::nullopt},      {"+1K", std::nullopt}, {"-1", std::nullopt},
      {"1KB", std::nullopt}, {"1T", std::nullopt},  {" 1K", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseRate(c.text), c.rate);
  }
}

TEST(GetProxy, HostAndPortWithOrWithoutHttpByTable) {
  struct Case {
    const char* text;
    const char* proxy;  // nullptr: refused
  };
  const Case cases[] = {
      {"127.0.0.1:3128", "127.0.0.1:3128"}, {"http://proxy:8080", "proxy:8080"}, {"HTTP://proxy:8080/", "proxy:8080"},
      {"[::1]:3128", "[::1]:3128"},         {"http://[::1]:8080", "[::1]:8080"}, {"proxy", nullptr},
      {"proxy:", nullptr},                  {":8080", nullptr},                  {"proxy:65536", nullptr},
      {"https://proxy:443", nullptr},       {"http://proxy:80/path", nullptr},   {"u:p@proxy:80", nullptr},
      {"::1:3128", nullptr},                {"[::1:3128", nullptr},              {"pro xy:80", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string> proxy = parseProxy(c.text);
    if (c.proxy == nullptr) {
      EXPECT_FALSE(proxy.has_value()) << *proxy;
    } else {
      EXPECT_EQ(proxy.value_or("(refused)"), c.proxy);
    }
  }
}

TEST(GetInputFile, OneUrlALineWithoutBlanksAndComments) {
  EXPECT_EQ(urlsOfInputFile("\xEF\xBB\xBFhttp://a/1\r\n\n  # a comment\n\thttp://a/2  \n#http://a/3\n   \nftp://a/4"),
            (std::vector<std::string>{"http://a/1", "http://a/2", "ftp://a/4"}));
  EXPECT_TRUE(urlsOfInputFile("").empty());
}

TEST_F(GetCommand, ACompleteDownloadExitsWithZeroAndAnExistingFileIsKept) {
  const std::string body = testsupport::randomBytes(300000, 7);
  testsupport::RangeFileServer server(body);
  std::ofstream(dir_.path() / "data.bin") << "mine";
  std::vector<std::string> args = {"-n", "3", "-d", arg(dir_.path()), server.url("/data.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(readWhole(dir_.path() / "data(1).bin") == body);
  EXPECT_EQ(readWhole(dir_.path() / "data.bin"), "mine");
}

TEST_F(GetCommand, OutputNamesTheFileAndARelativeOneIsInsideTheFolder) {
  const std::string body = testsupport::randomBytes(70000, 9);
  testsupport::RangeFileServer server(body);
  fs::create_directories(dir_.path() / "sub");
  struct Case {
    std::vector<std::string> args;
    fs::path file;
  };
  const Case cases[] = {
      {{"-d", arg(dir_.path()), "-o", utf8(u8"sub/名字.bin")}, dir_.path() / "sub" / fs::path(u8"名字.bin")},
      {{"-o", arg(dir_.path() / "abs.bin")}, dir_.path() / "abs.bin"},
      {{"--output=" + arg(dir_.path() / "sub" / "eq.bin")}, dir_.path() / "sub" / "eq.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    args.push_back(server.url("/served-name.bin"));
    args.insert(args.end(), fast_.begin(), fast_.end());
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_TRUE(readWhole(c.file) == body);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "served-name.bin"));
}

TEST_F(GetCommand, SeveralUrlsFromTheListAndTheInputFileGoOneAfterAnotherAndAFailureEndsWithItsStatus) {
  const std::string a = testsupport::randomBytes(50000, 1), b = testsupport::randomBytes(90000, 2);
  testsupport::ScriptedHttpServer server;
  server.on("/a.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, a); });
  server.on("/b.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, b); });
  std::ofstream(dir_.path() / "urls.txt") << "# the list\r\n" << server.url("/b.bin") << "\r\n\r\n  "
                                          << server.url("/missing.bin") << "\n";
  std::vector<std::string> args = {"-d", arg(dir_.path()), "-i", arg(dir_.path() / "urls.txt"), server.url("/a.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), 22) << "the 404's status";
  EXPECT_TRUE(readWhole(dir_.path() / "a.bin") == a);
  EXPECT_TRUE(readWhole(dir_.path() / "b.bin") == b);
  EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"a.bin", "b.bin", "urls.txt"}));
  // In order: the operand, then the file's lines.
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests.front().target, "/a.bin");
  EXPECT_EQ(requests.back().target, "/missing.bin");
}

// Names from the URL: the last segment without query or fragment,
// percent-decoded from UTF-8 into the program's text; on disk the name is
// the characters themselves on both systems.
TEST_F(GetCommand, NamesComeFromTheLastSegmentDecodedFromUtf8) {
  const std::string body = testsupport::randomBytes(40000, 3);
  testsupport::ScriptedHttpServer server;
  server.otherwise([&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  server.on("/attachment?id=9", [&](const testsupport::Request& r) {
    return testsupport::serveSource(r, body, {.extraLines = {"Content-Disposition: attachment; filename=\"x.bin\"; "
                                                             "filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf"}});
  });
  struct Case {
    const char* target;
    const char8_t* name;
  };
  const Case cases[] = {
      {"/dl/archive.tar.gz?version=2&token=/x", u8"archive.tar.gz"},
      {"/dl/page.html#section", u8"page.html"},
      {"/%E4%B8%AD%E6%96%87%20%E6%96%87%E4%BB%B6.txt", u8"中文 文件.txt"},
      {"/%ED%95%9C%EA%B8%80.txt?x", u8"한글.txt"},
      {"/attachment?id=9", u8"报告.pdf"},
      {"/dir/", u8"index.html"},
      {"/..%2F..%2Fescape.txt", u8"index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    dir_.clear();
    std::vector<std::string> args = {"-d", arg(dir_.path()), server.url(c.target)};
    args.insert(args.end(), fast_.begin(), fast_.end());
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{utf8(c.name)});
    EXPECT_TRUE(readWhole(dir_.path() / fs::path(c.name)) == body);
  }
}

TEST_F(GetCommand, TheServerSeesMuxbriskAndItsVersionAndNoMadeUpReferer) {
  const std::string body = testsupport::randomBytes(200000, 4);
  testsupport::ScriptedHttpServer server;
  server.on("/from/here.bin", [&](const testsupport::Request&) { return testsupport::redirect("/to/there.bin"); });
  server.on("/to/there.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  std::vector<std::string> args = {"-n", "3", "-d", arg(dir_.path()), server.url("/from/here.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  for (const testsupport::Request& r : requests) {
    SCOPED_TRACE(r.raw);
    EXPECT_EQ(r.header("User-Agent"), "Muxbrisk/" + std::string(dl::kProductVersion));
    EXPECT_FALSE(r.header("Referer").has_value());
  }
}

// A failure's exit status says its cause, with curl's numbers; what no
// retry mends (a refusal of the server) is asked once, what may pass (a
// refused connection, a busy server) is retried.
TEST_F(GetCommand, AFailureExitsWithTheStatusOfItsCauseAndOnlyPassingFailuresAreRetried) {
  testsupport::ScriptedHttpServer server;
  for (const char* status : {"403 Forbidden", "404 Not Found", "410 Gone", "503 Service Unavailable",
                             "429 Too Many Requests"}) {
    server.on("/" + std::string(status).substr(0, 3), [status](const testsupport::Request&) {
      testsupport::Reply r;
      r.head = testsupport::head(status, {"Content-Length: 0"});
      return r;
    });
  }
  const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort()) + "/x.bin";
  const struct {
    std::string url;
    int status;
    size_t requests;  // asked of the scripted server
  } cases[] = {
      {refused, 7, 0},
      // ".invalid" never resolves (RFC 6761): not retried.
      {"http://nosuchhost.invalid/x.bin", 6, 0},
      {server.url("/403"), 22, 1},
      {server.url("/404"), 22, 1},
      {server.url("/410"), 22, 1},
      {server.url("/503"), 22, 2},  // once, and one retry
      {server.url("/429"), 22, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const size_t before = server.requests().size();
    std::vector<std::string> args = {"-n", "1", "-d", arg(dir_.path()), c.url};
    args.insert(args.end(), fast_.begin(), fast_.end());
    EXPECT_EQ(runGet(args), c.status);
    EXPECT_EQ(server.requests().size() - before, c.requests);
  }
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{});
}

// -o FILE writes FILE, replacing a file of that name as curl -o does, and a
// partial file of that name left by an earlier run; a name the program
// chose (no -o) still keeps an existing file.
TEST_F(GetCommand, OutputReplacesAnExistingFileWhereAChosenNameKeepsIt) {
  const std::string body = testsupport::randomBytes(70000, 5);
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  std::ofstream(dir_.path() / "out.bin") << "old contents";
  std::ofstream(dir_.path() / "out.bin.part") << "an interrupted run";
  std::vector<std::string> args = {"-o", arg(dir_.path() / "out.bin"), server.url("/f.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(readWhole(dir_.path() / "out.bin") == body);
  EXPECT_EQ(namesIn(dir_.path()), std::vector<std::string>{"out.bin"});

  std::ofstream(dir_.path() / "f.bin") << "kept";
  args = {"-d", arg(dir_.path()), server.url("/f.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_EQ(readWhole(dir_.path() / "f.bin"), "kept");
  EXPECT_TRUE(readWhole(dir_.path() / "f(1).bin") == body);
}

// -c continues what another program left: a file without a record grows
// from its size when the server sends ranges (curl -C -), a whole one is
// said to be complete and nothing is fetched, and a server without ranges
// leaves the file as it is. Without -c such a file keeps its name and the
// download takes another.
TEST_F(GetCommand, ContinueTakesAFileWithoutARecordFromItsSize) {
  const std::string body = testsupport::randomBytes(200000, 7);
  testsupport::SourceOptions noRanges;  // outlives the server's threads
  noRanges.honourRange = false;
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  server.on("/plain/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, noRanges); });
  const struct {
    const char* what;
    const char* target;
    size_t present;      // bytes of the body on the disk before
    int status;
    int64_t sent;        // body bytes the server sent
    bool whole;          // f.bin holds the whole body after
  } cases[] = {
      {"a truncated file", "/f.bin", 50000, kSuccess, 150000, true},
      {"a whole file", "/f.bin", 200000, kSuccess, 0, true},
      {"no ranges", "/plain/f.bin", 50000, 18, 200000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path() / "out");
    fs::create_directories(dir_.path() / "out");
    std::ofstream(dir_.path() / "out" / "f.bin", std::ios::binary) << body.substr(0, c.present);
    const int64_t before = server.bodyBytesSent();
    std::vector<std::string> args = {"-c", "-n", "1", "-d", arg(dir_.path() / "out"), server.url(c.target)};
    args.insert(args.end(), fast_.begin(), fast_.end());
    EXPECT_EQ(runGet(args), c.status);
    EXPECT_LE(server.bodyBytesSent() - before, c.sent);
    EXPECT_EQ(readWhole(dir_.path() / "out" / "f.bin") == body, c.whole);
    if (!c.whole) {
      EXPECT_TRUE(readWhole(dir_.path() / "out" / "f.bin") == body.substr(0, c.present));
    }
    const std::vector<std::string> only = {"f.bin"};
    EXPECT_EQ(namesIn(dir_.path() / "out"), only);
  }
  // Without -c the file is not a download of this program's: kept.
  std::vector<std::string> args = {"-d", arg(dir_.path() / "out"), server.url("/f.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(readWhole(dir_.path() / "out" / "f.bin") == body.substr(0, 50000));
  EXPECT_TRUE(readWhole(dir_.path() / "out" / "f(1).bin") == body);
}

// An unfinished download continues whatever name it got, by its address,
// with or without -c (aria2c's way): here one that took f(1).bin because
// f.bin existed.
TEST_F(GetCommand, APartialFileOfTheAddressContinuesWhateverNameItGot) {
  const std::string body = testsupport::randomBytes(200000, 8);
  testsupport::SourceOptions versioned;  // outlives the server's threads
  versioned.extraLines = {"ETag: \"v1\""};
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, versioned); });
  for (const bool withC : {false, true}) {
    SCOPED_TRACE(withC ? "-c" : "without -c");
    fs::remove_all(dir_.path() / "out");
    fs::create_directories(dir_.path() / "out");
    std::ofstream(dir_.path() / "out" / "f.bin") << "another file";
    // The state an interrupted run leaves: 120000 bytes there.
    dl::ResumeRecord record;
    record.url = server.url("/f.bin");
    record.total = static_cast<int64_t>(body.size());
    record.validator = "etag:\"v1\"";
    record.pieces = {{0, record.total, 120000}};
    std::string partial = body.substr(0, 120000) + std::string(body.size() - 120000, '\0');
    std::ofstream(dir_.path() / "out" / "f(1).bin.part", std::ios::binary) << partial;
    std::ofstream(dir_.path() / "out" / "f(1).bin.part.muxbrisk", std::ios::binary) << dl::formatResumeRecord(record);
    const int64_t before = server.bodyBytesSent();
    std::vector<std::string> args = {"-n", "1", "-d", arg(dir_.path() / "out"), server.url("/f.bin")};
    if (withC) args.insert(args.begin(), "-c");
    args.insert(args.end(), fast_.begin(), fast_.end());
    EXPECT_EQ(runGet(args), kSuccess);
    EXPECT_EQ(server.bodyBytesSent() - before, 80000);
    EXPECT_TRUE(readWhole(dir_.path() / "out" / "f(1).bin") == body);
    EXPECT_EQ(namesIn(dir_.path() / "out"), (std::vector<std::string>{"f(1).bin", "f.bin"}));
  }
}

// A file that cannot be created is said with the system's own reason, and
// ends with the status of a local fault (23).
TEST_F(GetCommand, AFileThatCannotBeCreatedGivesTheSystemsReason) {
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, "body"); });
  // 255 bytes are a name; with ".part" it is too long for the file system.
  std::vector<std::string> args = {"-o", arg(dir_.path() / std::string(255, 'n')), server.url("/f.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  ::testing::internal::CaptureStderr();
  const int status = runGet(args);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 23) << said;
  EXPECT_NE(said.find(": cannot create the file "), std::string::npos) << said;
  EXPECT_NE(said.find(".part: "), std::string::npos) << said;
  EXPECT_EQ(said.find("no room, no permission"), std::string::npos) << said;
}

// -j N downloads N of the URLs at once: here each answer waits until three
// requests are in, which only three downloads at once bring (else the
// first gets 503 after a while).
TEST_F(GetCommand, JobsDownloadsSeveralAtOnce) {
  const std::string body = testsupport::randomBytes(20000, 9);
  // These outlive the server's threads.
  std::mutex mutex;
  std::condition_variable arrived;
  int inFlight = 0;
  testsupport::ScriptedHttpServer server;
  for (const char* target : {"/1.bin", "/2.bin", "/3.bin", "/4.bin", "/5.bin"}) {
    server.on(target, [&](const testsupport::Request& r) {
      std::unique_lock<std::mutex> lock(mutex);
      ++inFlight;
      arrived.notify_all();
      const bool together = arrived.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight >= 3; });
      if (!together) {
        testsupport::Reply busy;
        busy.head = testsupport::head("503 Service Unavailable", {"Content-Length: 0"});
        return busy;
      }
      return testsupport::serveSource(r, body);
    });
  }
  std::vector<std::string> args = {"-j", "3", "-n", "1", "--retries", "0", "-d", arg(dir_.path())};
  for (int i = 1; i <= 5; ++i) args.push_back(server.url("/" + std::to_string(i) + ".bin"));
  EXPECT_EQ(runGet(args), kSuccess);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(readWhole(dir_.path() / (std::to_string(i) + ".bin")) == body) << i;
}

// The login of an address is percent-decoded before it is sent, as curl
// and browsers send it.
TEST_F(GetCommand, ALoginInTheAddressIsPercentDecoded) {
  const std::string body = testsupport::randomBytes(1000, 6);
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  const std::string url = "http://t4:p%40ss%3Aw@127.0.0.1:" + std::to_string(server.port()) + "/f.bin";
  std::vector<std::string> args = {"-d", arg(dir_.path()), url};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  ASSERT_FALSE(server.requests().empty());
  // "t4:p@ss:w" in Base64.
  EXPECT_EQ(server.requests()[0].header("Authorization"), "Basic dDQ6cEBzczp3");
}

}  // namespace
}  // namespace cli
