// The URLs of one `get` share the connections they keep: what the server
// sees of them, counted by the scripted server that keeps connections as
// HTTP/1.1 servers do.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "cli/command.h"
#include "cli/get.h"
#include "platform/encoding.h"
#include "platform/fs_path.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scripted_http_server.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

using testsupport::readWhole;
using testsupport::Reply;
using testsupport::Request;
using testsupport::ScriptedHttpServer;

std::string arg(const fs::path& p) { return platform::gbkToUtf8(platform::gbkPath(p)); }

bool asksToClose(const Request& r) { return r.raw.find("\r\nConnection: close\r\n") != std::string::npos; }

class GetSharedConnections : public ::testing::Test {
 protected:
  // Serves `count` files /1.bin ... of a few KiB each on `server`.
  void serveFiles(ScriptedHttpServer& server, int count, uint32_t seed) {
    for (int i = 1; i <= count; ++i) {
      const std::string target = "/" + std::to_string(i) + ".bin";
      bodies_[server.url(target)] = testsupport::randomBytes(3000 + 100 * i, seed + i);
      server.on(target, [this, url = server.url(target)](const Request& r) {
        return testsupport::serveSource(r, bodies_.at(url));
      });
    }
  }
  std::vector<std::string> args(int jobs, const std::vector<std::string>& urls) const {
    std::vector<std::string> a = {"-q", "-j", std::to_string(jobs), "-d", arg(dir_.path()), "--retries", "1",
                                  "--retry-wait", "10"};
    a.insert(a.end(), urls.begin(), urls.end());
    return a;
  }
  // Every URL's file is in the folder, whole. Two servers serve the same
  // names: each URL of `urls` is looked for under its own subfolder-free
  // name, so the caller downloads one server's files per folder.
  void expectWhole(const std::vector<std::string>& urls) const {
    for (const std::string& url : urls) {
      const std::string name = url.substr(url.rfind('/') + 1);
      EXPECT_TRUE(readWhole(dir_.path() / name) == bodies_.at(url)) << url;
    }
  }

  const testsupport::ScratchFolder dir_{"get-pool"};
  std::map<std::string, std::string> bodies_;
};

// One job takes one connection for all its URLs; three jobs at most three,
// whichever of them takes which URL. Every request on a kept connection
// leaves it open, the first request of each URL included.
TEST_F(GetSharedConnections, NSmallFilesFromOneServerTakeAtMostOneConnectionAJob) {
  constexpr int kFiles = 12;
  for (const int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(dir_.path());
    fs::create_directories(dir_.path());
    ScriptedHttpServer server;
    server.keepConnections(true);
    serveFiles(server, kFiles, 10);
    std::vector<std::string> urls;
    for (int i = 1; i <= kFiles; ++i) urls.push_back(server.url("/" + std::to_string(i) + ".bin"));
    EXPECT_EQ(runGet(args(jobs, urls)), kSuccess);
    expectWhole(urls);
    EXPECT_LE(server.connectionsAccepted(), jobs);
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), static_cast<size_t>(kFiles)) << "one request a file, none asked again";
    for (const Request& r : requests) EXPECT_FALSE(asksToClose(r)) << r.raw;
  }
}

// A server that answers as if it kept its connections but closes each one
// after its answer: the next URL finds the connection closed and opens
// another, without an error or a request asked again.
TEST_F(GetSharedConnections, AConnectionTheServerClosedBetweenUrlsIsReplacedWithoutError) {
  constexpr int kFiles = 5;
  ScriptedHttpServer server;
  server.keepConnections(false);
  serveFiles(server, kFiles, 20);
  std::vector<std::string> urls;
  for (int i = 1; i <= kFiles; ++i) urls.push_back(server.url("/" + std::to_string(i) + ".bin"));
  EXPECT_EQ(runGet(args(1, urls)), kSuccess);
  expectWhole(urls);
  EXPECT_EQ(server.connectionsAccepted(), kFiles);
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(kFiles));
}

// URLs of two servers, one after the other: each server sees one
// connection, and only requests for its own files on it.
TEST_F(GetSharedConnections, TwoServersDoNotShareConnections) {
  ScriptedHttpServer one, two;
  one.keepConnections(true);
  two.keepConnections(true);
  serveFiles(one, 2, 30);
  // The second server's files have other names, so both land in one folder.
  for (const char* target : {"/x.bin", "/y.bin"}) {
    bodies_[two.url(target)] = testsupport::randomBytes(2500, 40);
    two.on(target, [this, url = two.url(target)](const Request& r) { return testsupport::serveSource(r, bodies_.at(url)); });
  }
  const std::vector<std::string> urls = {one.url("/1.bin"), two.url("/x.bin"), one.url("/2.bin"), two.url("/y.bin")};
  EXPECT_EQ(runGet(args(1, urls)), kSuccess);
  expectWhole(urls);
  EXPECT_EQ(one.connectionsAccepted(), 1);
  EXPECT_EQ(two.connectionsAccepted(), 1);
  std::set<std::string> seenByTwo;
  for (const Request& r : two.requests()) seenByTwo.insert(r.target);
  EXPECT_EQ(seenByTwo, (std::set<std::string>{"/x.bin", "/y.bin"}));
}

// Bytes that come on a kept connection after an earlier URL's answer (the
// server sends more than its Content-Length, a moment later), while a URL
// of another server is fetched slowly: the next URL of the first server
// does not read them as its answer; it asks over a new connection and gets
// its file whole. (Whether the earlier URL saw them in time to refuse its
// own file depends on the moment they arrive; it is not looked at here.)
TEST_F(GetSharedConnections, BytesAfterAnEarlierAnswerSendTheNextUrlToANewConnection) {
  const std::string first = testsupport::randomBytes(2000, 50);
  ScriptedHttpServer server, slow;
  server.keepConnections(true);
  server.on("/first.bin", [&](const Request&) {
    Reply reply;
    reply.head = testsupport::head("200 OK", {"Content-Length: " + std::to_string(first.size())});
    reply.body = first + "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nforged";
    reply.pieceBytes = first.size();
    reply.pieceDelay = std::chrono::milliseconds(100);
    return reply;
  });
  serveFiles(server, 1, 60);
  const std::string between = testsupport::randomBytes(2500, 70);
  slow.on("/between.bin", [&](const Request& r) {
    Reply reply = testsupport::serveSource(r, between);
    reply.pieceBytes = 1000;
    reply.pieceDelay = std::chrono::milliseconds(200);
    return reply;
  });
  runGet(args(1, {server.url("/first.bin"), slow.url("/between.bin"), server.url("/1.bin")}));
  expectWhole({server.url("/1.bin")});
  EXPECT_TRUE(readWhole(dir_.path() / "between.bin") == between);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].connection, requests[0].connection);
}

}  // namespace
}  // namespace cli
