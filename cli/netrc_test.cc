// .netrc logins: the file's words, and where a login from it goes.
#include "cli/netrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/get.h"
#include "cli/get_options.h"
#include "platform/encoding.h"
#include "platform/fs_path.h"
#include "tests/support/engine_harness.h"
#include "tests/support/scripted_http_server.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

TEST(Netrc, LoginsByMachineDefaultAndQuotedWordsByTable) {
  const std::string text =
      "# not a comment in every reader, but a word here\n"
      "machine files.example login alice password 's3cret'\n"
      "machine other.example\n"
      "  login bob\n"
      "  account acct\n"
      "  password \"two words\\\"q\"\n"
      "macdef init\n"
      "machine evil.example login mallory password x\n"
      "\n"
      "machine nopassword.example login carol\n"
      "default login anonymous password guest@\n";
  const struct {
    const char* host;
    std::optional<NetrcLogin> login;
  } cases[] = {
      {"files.example", NetrcLogin{"alice", "'s3cret'"}},
      {"FILES.Example", NetrcLogin{"alice", "'s3cret'"}},
      {"other.example", NetrcLogin{"bob", "two words\"q"}},
      // Inside a macro's body: no machine of the file's.
      {"evil.example", NetrcLogin{"anonymous", "guest@"}},
      {"nopassword.example", NetrcLogin{"carol", ""}},
      {"unknown.example", NetrcLogin{"anonymous", "guest@"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(netrcLogin(text, c.host), c.login);
  }
  EXPECT_EQ(netrcLogin("machine a login x password y", "b"), std::nullopt);
  EXPECT_EQ(netrcLogin("", "a"), std::nullopt);
}

TEST(Netrc, TheLoginGoesIntoAUrlWithoutOneEncoded) {
  const std::string text = "machine h.example login \"u@x\" password \"p:w/d\"\nmachine ::1 login six password 6";
  const struct {
    const char* url;
    const char* result;
  } cases[] = {
      {"http://h.example/f", "http://u%40x:p%3Aw%2Fd@h.example/f"},
      {"ftp://H.EXAMPLE:2121/f", "ftp://u%40x:p%3Aw%2Fd@H.EXAMPLE:2121/f"},
      {"https://h.example", "https://u%40x:p%3Aw%2Fd@h.example"},
      {"http://me:mine@h.example/f", "http://me:mine@h.example/f"},
      {"http://other.example/h.example", "http://other.example/h.example"},
      {"http://[::1]:8080/f", "http://six:6@[::1]:8080/f"},
  };
  for (const auto& c : cases) EXPECT_EQ(withNetrcLogin(c.url, text), c.result) << c.url;
}

// The login of --netrc-file is sent to the host it names and not after a
// redirect to another; the continuing command names the file, not the
// password.
TEST(Netrc, ALoginFromTheFileStaysWithItsHost) {
  const testsupport::ScratchFolder dir("netrc");
  const std::string body = testsupport::randomBytes(100000, 3);
  testsupport::ScriptedHttpServer first, other;
  first.on("/f.bin", [&](const testsupport::Request&) { return testsupport::redirect(other.url("/g.bin")); });
  other.on("/g.bin", [&](const testsupport::Request& r) { return testsupport::serveSource(r, body); });
  const fs::path netrc = dir.path() / "netrc";
  std::ofstream(netrc) << "machine 127.0.0.1 login user password pass\n";
  fs::permissions(netrc, fs::perms::owner_read | fs::perms::owner_write);
  const std::string file = platform::gbkToUtf8(platform::gbkPath(netrc));
  const std::string out = platform::gbkToUtf8(platform::gbkPath(dir.path()));
  std::string error;
  const std::optional<GetRequest> request = readGetRequest({"--netrc-file", file, first.url("/f.bin")}, error);
  ASSERT_TRUE(request) << error;
  ASSERT_TRUE(request->netrc);
  EXPECT_EQ(runGet({"--netrc-file", file, "-n", "1", "-d", out, first.url("/f.bin")}), 0);
  const auto atFirst = first.requests();
  ASSERT_EQ(atFirst.size(), 1u);
  EXPECT_EQ(atFirst[0].header("Authorization"), "Basic dXNlcjpwYXNz");  // user:pass
  for (const testsupport::Request& r : other.requests()) EXPECT_FALSE(r.header("Authorization")) << r.raw;
  EXPECT_FALSE(readGetRequest({"--netrc-file", file + ".missing", first.url("/f.bin")}, error));
  EXPECT_NE(error.find("--netrc-file: cannot read the file"), std::string::npos) << error;
}

}  // namespace
}  // namespace cli
