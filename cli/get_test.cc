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
#include "platform/output_file.h"
#include "platform/path.h"
#include "platform/socket.h"
#include "text/ascii.h"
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
  EXPECT_EQ(plain->param.retryWaitMs, 1000);
  EXPECT_TRUE(plain->param.retryWaitGrows);
  EXPECT_EQ(plain->param.retryMaxWaitMs, 120000);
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
  std::vector<std::string> skipped;
  EXPECT_EQ(urlsOfInputFile("\xEF\xBB\xBFhttp://a/1\r\n\n  # a comment\n\thttp://a/2  \n#http://a/3\n   \nftp://a/4",
                            skipped),
            (std::vector<InputUrl>{{"http://a/1", std::nullopt, 1}, {"http://a/2", std::nullopt, 4},
                                   {"ftp://a/4", std::nullopt, 7}}));
  EXPECT_TRUE(urlsOfInputFile("", skipped).empty());
  EXPECT_TRUE(skipped.empty());
}

// An indented NAME=VALUE line is an option of the URL above it, as in
// aria2c's input files: its checksum. What cannot be taken is skipped and
// said; a URL whose checksum cannot be read goes with it.
TEST(GetInputFile, IndentedChecksumLinesBelongToTheUrlAbove) {
  const std::string sha1(40, 'A');
  const std::string text = "http://a/1\n"
                           "  checksum=sha-1=" + sha1 + "\n"
                           "http://a/2\n"
                           "\tout=other.bin\n"
                           "http://a/3\n"
                           "  checksum=sha-256=abc\n"
                           "  checksum=md5=" + std::string(32, '0') + "\n"
                           "http://a/4\n"
                           "\tCHECKSUM=MD5=" + std::string(32, 'f') + "\r\n";
  std::vector<std::string> skipped;
  const std::vector<InputUrl> urls = urlsOfInputFile(text, skipped);
  const std::vector<InputUrl> expected = {
      {"http://a/1", GetChecksum{platform::DigestKind::sha1, std::string(40, 'a')}, 1},
      {"http://a/2", std::nullopt, 3},
      {"http://a/4", GetChecksum{platform::DigestKind::md5, std::string(32, 'f')}, 8},
  };
  EXPECT_EQ(urls, expected);
  ASSERT_EQ(skipped.size(), 3u);
  EXPECT_EQ(skipped[0], "line 4: the option 'out' is not taken here; skipped");
  EXPECT_NE(skipped[1].find("line 6: a sha-256 checksum is 64 hexadecimal digits"), std::string::npos) << skipped[1];
  EXPECT_NE(skipped[1].find("http://a/3 is skipped"), std::string::npos) << skipped[1];
  EXPECT_EQ(skipped[2], "line 7: an option without a URL above it; skipped");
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

// Without --retry-wait a busy server's Retry-After sets the wait, within
// --retry-max-wait, and the retry's line says so; other failures wait
// longer at each retry. --retry-wait fixes every wait.
TEST_F(GetCommand, RetryLinesSayTheWaitTheServerAskedForAndItsCap) {
  testsupport::ScriptedHttpServer server;
  server.on("/busy", [](const testsupport::Request&) {
    testsupport::Reply r;
    r.head = testsupport::head("503 Service Unavailable", {"Retry-After: 3600", "Content-Length: 0"});
    return r;
  });
  server.on("/broken", [](const testsupport::Request&) {
    testsupport::Reply r;
    r.head = testsupport::head("500 Internal Server Error", {"Content-Length: 0"});
    return r;
  });
  const struct {
    const char* target;
    std::vector<std::string> options;
    const char* said;
  } cases[] = {
      {"/busy", {"--retry-max-wait", "0"},
       "retrying 1/2 in 0 ms, the most --retry-max-wait allows (the server's Retry-After asked for 3600 s): "
       "503 Service Unavailable"},
      {"/busy", {"--retry-max-wait", "0", "--retry-wait", "5"}, "retrying 2/2 in 5 ms: 503 Service Unavailable"},
      {"/broken", {"--retry-max-wait", "0"}, "retrying 2/2 in 0 ms: 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> args = {"-n", "1", "--retries", "2", "-d", arg(dir_.path()), server.url(c.target)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runGet(args), 22);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// The user's header lines reach every request of the download, redirects
// and the pieces of every connection included: -A and -e set theirs, -H
// replaces a line of the program's, removes it with an empty value, or adds
// one. Authorization and Cookie given by the user go only to the URL's own
// scheme, host and port: not to the server a redirect leads to.
TEST_F(GetCommand, HeaderLinesGoWithEveryRequestAndPersonalOnesStayWithTheirOrigin) {
  const std::string body = testsupport::randomBytes(400000, 5);
  testsupport::ScriptedHttpServer first, other;
  first.on("/start.bin", [&](const testsupport::Request&) { return testsupport::redirect("/same.bin"); });
  first.on("/same.bin", [&](const testsupport::Request&) { return testsupport::redirect(other.url("/there.bin")); });
  other.on("/there.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  std::vector<std::string> args = {"-n",
                                   "3",
                                   "-d",
                                   arg(dir_.path()),
                                   "-A",
                                   "Agent/1.0 (test)",
                                   "-e",
                                   "http://example.com/page",
                                   "-H",
                                   "X-Token: abc def",
                                   "-H",
                                   "accept:",
                                   "-H",
                                   "Authorization: Bearer secret",
                                   "-H",
                                   "Cookie: session=42",
                                   "-H",
                                   "Cache-Control:  max-age=0 ",
                                   first.url("/start.bin")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), kSuccess);
  EXPECT_TRUE(readWhole(dir_.path() / "there.bin") == body);
  const auto atFirst = first.requests();
  const auto atOther = other.requests();
  ASSERT_EQ(atFirst.size(), 2u);
  ASSERT_GE(atOther.size(), 2u) << "pieces over more than one request";
  for (const bool own : {true, false}) {
    for (const testsupport::Request& r : own ? atFirst : atOther) {
      SCOPED_TRACE(r.raw);
      EXPECT_EQ(r.header("User-Agent"), "Agent/1.0 (test)");
      EXPECT_EQ(r.header("Referer"), "http://example.com/page");
      EXPECT_EQ(r.header("X-Token"), "abc def");
      EXPECT_EQ(r.header("Cache-Control"), "max-age=0");
      EXPECT_FALSE(r.header("Accept").has_value());
      EXPECT_EQ(r.header("Authorization").has_value(), own);
      EXPECT_EQ(r.header("Cookie").has_value(), own);
      if (own) {
        EXPECT_EQ(r.header("Authorization"), "Bearer secret");
        EXPECT_EQ(r.header("Cookie"), "session=42");
      }
      // Each line once: replaced, not repeated.
      EXPECT_EQ(r.raw.find("User-Agent:"), r.raw.rfind("User-Agent:"));
      EXPECT_EQ(r.raw.find("Cache-Control:"), r.raw.rfind("Cache-Control:"));
    }
  }
}

TEST(GetHeaderOption, LinesAndTheirRefusalsByTable) {
  const struct {
    const char* given;
    std::optional<dl::HeaderLine> line;
    const char* error;  // a part of the error
  } cases[] = {
      {"X-A: b", dl::HeaderLine{"X-A", "b"}, ""},
      {"X-A:b  ", dl::HeaderLine{"X-A", "b"}, ""},
      {"User-Agent:", dl::HeaderLine{"User-Agent", ""}, ""},
      {"X-A: a: b", dl::HeaderLine{"X-A", "a: b"}, ""},
      {"X-A: b\r\nX-Evil: 1", std::nullopt, "line break"},
      {"X-A: b\n", std::nullopt, "line break"},
      {"X A: b", std::nullopt, "takes 'NAME: VALUE'"},
      {": b", std::nullopt, "takes 'NAME: VALUE'"},
      {"X-A", std::nullopt, "takes 'NAME: VALUE'"},
      {"Range: bytes=0-", std::nullopt, "writes Range itself"},
      {"connection: close", std::nullopt, "writes connection itself"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::string error;
    EXPECT_EQ(parseHeaderOption(c.given, error), c.line);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A line break in any of them is a usage error.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-H", "X-A: b\r\nX-B: c", "h/f"},
                                               std::vector<std::string>{"-A", "a\nb", "h/f"},
                                               std::vector<std::string>{"--referer", "http://r/\r", "h/f"}}) {
    EXPECT_EQ(runGet(args), kBadUsage) << args[1];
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

// -c trusts a file's size only when the size is what the file holds. A
// file made at its full size with holes where nothing was written (aria2c
// -x5's, a browser's), a file with aria2c's control file beside it, and a
// partial file of this program whose record is gone are each downloaded
// anew, said on standard error, and the new file takes the name; the other
// program's control file goes with the file it described.
TEST_F(GetCommand, ContinueStartsOverAFileWhoseSizeSaysNothingOfWhatItHolds) {
  const std::string body = testsupport::randomBytes(300000, 9);
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  // The first 100000 bytes as they came, the rest holes or zeros.
  const auto fullSize = [&](const fs::path& path, bool holes) {
    if (holes) {
      auto file = platform::OutputFile::create(platform::gbkPath(path), static_cast<int64_t>(body.size()));
      ASSERT_NE(file, nullptr);
      ASSERT_TRUE(file->writeAt(0, std::string_view(body).substr(0, 100000)));
    } else {
      std::ofstream(path, std::ios::binary) << body.substr(0, 100000) << std::string(body.size() - 100000, '\0');
    }
  };
  const struct {
    const char* what;
    const char* file;     // what -o names, inside the folder
    const char* partial;  // the unfinished file there
    bool holes;
    const char* control;  // another program's file beside it, or nullptr
    const char* said;
    std::vector<std::string> after;
  } cases[] = {
      {"holes", "f.bin", "f.bin", true, nullptr, "it has holes", {"f.bin"}},
      {"aria2c's file", "f.bin", "f.bin", false, "f.bin.aria2", "aria2c's unfinished download", {"f.bin"}},
      {"aria2c's file with holes", "f.bin", "f.bin", true, "f.bin.aria2", "aria2c's unfinished download", {"f.bin"}},
      {"its own partial named", "f.bin.part", "f.bin.part", false, nullptr, "no record of what it holds",
       {"f.bin.part"}},
      {"its own partial beside", "f.bin", "f.bin.part", true, nullptr, "no record of what it holds", {"f.bin"}},
  };
  for (const auto& c : cases) {
    for (const bool named : {true, false}) {
      // In the folder, -c finds the file by the address's name: f.bin.
      if (!named && std::string(c.file) != "f.bin") continue;
      SCOPED_TRACE(std::string(c.what) + (named ? " with -o" : " in the folder"));
      const fs::path out = dir_.path() / "out";
      fs::remove_all(out);
      fs::create_directories(out);
      fullSize(out / c.partial, c.holes);
      // A file system without holes (Wine's) makes a file whose zeros
      // were written: only its name or a control file tells it then.
      if (c.holes && !platform::hasHoles(platform::gbkPath(out / c.partial)) && c.control == nullptr &&
          !std::string(c.partial).ends_with(".part")) {
        continue;
      }
      if (c.control != nullptr) std::ofstream(out / c.control, std::ios::binary) << "aria2's bitfield";
      const int64_t before = server.bodyBytesSent();
      std::vector<std::string> args = {"-c", "-n", "1", "-d", arg(out), server.url("/f.bin")};
      if (named) args.insert(args.end() - 1, {"-o", c.file});
      args.insert(args.end(), fast_.begin(), fast_.end());
      ::testing::internal::CaptureStderr();
      const int status = runGet(args);
      const std::string said = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, kSuccess) << said;
      EXPECT_NE(said.find("cannot continue: "), std::string::npos) << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_NE(said.find("starting over"), std::string::npos) << said;
      EXPECT_EQ(server.bodyBytesSent() - before, static_cast<int64_t>(body.size()));
      EXPECT_TRUE(readWhole(out / c.after.front()) == body);
      EXPECT_EQ(namesIn(out), c.after);
    }
  }
}

// --checksum checks the whole file before it takes its name. A file that
// does not match keeps nothing under either name, is said with both
// digests, is fetched once more from its start (the server may have changed
// it meanwhile) and ends with status 32; a continued download is checked
// whole, its earlier bytes included. The body is a million "a", whose
// digests are published test vectors.
TEST_F(GetCommand, AChecksumIsCheckedBeforeTheFileTakesItsName) {
  const std::string body(1000000, 'a');
  const std::string sha256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  const std::string md5 = "7707d6ae4e027c70eea2a935c2296f21";
  const std::string other(64, '0');
  std::string changed = body;
  changed[500000] = 'b';
  testsupport::SourceOptions versioned;  // outlives the server's threads
  versioned.extraLines = {"ETag: \"v1\""};
  testsupport::ScriptedHttpServer server;
  server.on("/f.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body, versioned); });
  // A file that the server changes after the first download asked for it.
  server.on("/changing.bin", [&](const testsupport::Request& r) {
    return testsupport::serveSource(r, r.indexOnRoute == 0 ? changed : body, versioned);
  });
  const struct {
    const char* what;
    const char* target;
    std::string checksum;
    const char* partial;  // bytes an earlier run left, with a record; nullptr for none
    int status;
    int64_t sent;  // body bytes the server sent
    std::string said;
  } cases[] = {
      {"matching", "/f.bin", "sha-256=" + sha256, nullptr, kSuccess, 1000000, ""},
      {"matching md5 in capitals", "/f.bin", "MD5=" + text::upperAscii(md5), nullptr, kSuccess, 1000000, ""},
      {"another digest", "/f.bin", "sha-256=" + other, nullptr, 32, 2000000,
       "sha-256 checksum does not match, and the file is removed: expected " + other + ", got " + sha256},
      {"changed on the server", "/changing.bin", "sha-256=" + sha256, nullptr, kSuccess, 2000000,
       "once more from its start"},
      {"continued from good bytes", "/f.bin", "sha-256=" + sha256, "a", kSuccess, 600000, ""},
      // Checked whole: the earlier bytes are wrong, so the file is fetched
      // again from its start.
      {"continued from bad bytes", "/f.bin", "sha-256=" + sha256, "b", kSuccess, 600000 + 1000000,
       "expected " + sha256 + ", got "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir_.path() / "sum";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string name = fs::path(c.target).filename().string();
    if (c.partial != nullptr) {
      dl::ResumeRecord record;
      record.url = server.url(c.target);
      record.total = static_cast<int64_t>(body.size());
      record.validator = "etag:\"v1\"";
      record.pieces = {{0, record.total, 400000}};
      std::ofstream(out / (name + ".part"), std::ios::binary)
          << std::string(400000, c.partial[0]) << std::string(600000, '\0');
      std::ofstream(out / (name + ".part.muxbrisk"), std::ios::binary) << dl::formatResumeRecord(record);
    }
    const int64_t before = server.bodyBytesSent();
    std::vector<std::string> args = {"-n", "1", "-d", arg(out), "--checksum", c.checksum, server.url(c.target)};
    args.insert(args.end(), fast_.begin(), fast_.end());
    ::testing::internal::CaptureStderr();
    const int status = runGet(args);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << said;
    EXPECT_EQ(server.bodyBytesSent() - before, c.sent);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    if (c.status == kSuccess) {
      EXPECT_TRUE(readWhole(out / name) == body);
      EXPECT_EQ(namesIn(out), std::vector<std::string>{name});
    } else {
      EXPECT_TRUE(namesIn(out).empty());
    }
  }
}

// Each URL of an -i list with its own checksum line; a wrong one fails
// alone, and the rest is fetched. --checksum names one file only.
TEST_F(GetCommand, EachUrlOfAListHasItsOwnChecksum) {
  const std::string body(1000000, 'a');
  const std::string sha256 = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  testsupport::ScriptedHttpServer server;
  server.otherwise([&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  std::ofstream(dir_.path() / "list.txt") << server.url("/good.bin") << "\n  checksum=sha-256=" << sha256 << "\n"
                                          << server.url("/bad.bin") << "\n\tchecksum=sha-1=" << std::string(40, '1')
                                          << "\n" << server.url("/plain.bin") << "\n";
  fs::create_directories(dir_.path() / "list");
  std::vector<std::string> args = {"-n", "2", "-d", arg(dir_.path() / "list"), "-i", arg(dir_.path() / "list.txt")};
  args.insert(args.end(), fast_.begin(), fast_.end());
  EXPECT_EQ(runGet(args), 32);
  EXPECT_EQ(namesIn(dir_.path() / "list"), (std::vector<std::string>{"good.bin", "plain.bin"}));
  args.insert(args.end(), {"--checksum", "sha-256=" + sha256});
  EXPECT_EQ(runGet(args), kBadUsage);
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
