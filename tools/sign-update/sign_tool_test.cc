// muxbrisk-sign as a publisher uses it: a key pair, a signed manifest beside
// the file, and the program's own check accepting it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/update_manifest.h"
#include "app/update_signature.h"
#include "tools/sign-update/signing.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
};

Result run(const std::string& arguments) {
  const std::string command = std::string(MUXBRISK_SIGN_TOOL) + " " + arguments + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SignTool, KeygenSignAndTheProgramsCheckAgree) {
  const fs::path dir = fs::temp_directory_path() / ("muxbrisk-sign-test-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path key = dir / "update.key", exe = dir / "update.exe";
  std::ofstream(exe, std::ios::binary) << "MZ the new version";

  const Result made = run("keygen " + key.string());
  ASSERT_EQ(made.status, 0);
  const std::string publicHex = made.out.substr(0, made.out.find('\n'));
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the secret key is its owner's only";
  EXPECT_EQ(run("keygen " + key.string()).status, 1) << "an existing key is never overwritten";
  EXPECT_EQ(run("public " + key.string()).out, publicHex + "\n");

  ASSERT_EQ(run("manifest " + key.string() + " 1.1 windows-x86_64 " + exe.string()).status, 0);
  const auto publicKey = app::publicKeyFromHex(publicHex);
  ASSERT_TRUE(publicKey);
  const auto manifest = app::verifiedManifest(bytes(dir / "update.exe.manifest"), *publicKey);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version, "1.1");
  EXPECT_EQ(manifest->platform, "windows-x86_64");
  EXPECT_TRUE(app::fileMatches(*manifest, bytes(exe)));
  EXPECT_FALSE(app::fileMatches(*manifest, bytes(exe) + " "));
  const auto stranger = app::publicKeyFromHex(signing::newKeyPair().publicHex);
  EXPECT_FALSE(app::verifiedManifest(bytes(dir / "update.exe.manifest"), *stranger)) << "another key's";

  struct Refused {
    const char* arguments;
    int status;
  };
  const std::string k = key.string(), e = exe.string();
  const Refused refused[] = {
      {"manifest KEY 1.1 windows-x86_64", 2},           // no file
      {"manifest EXE 1.1 windows-x86_64 EXE", 1},       // not a key file
      {"manifest KEY \"1 .1\" windows-x86_64 EXE", 1},  // a blank in the version
      {"manifest KEY 1.1 windows-x86_64 EXE.missing", 1},
      {"sign KEY EXE", 2},  // detached signatures are no longer made
  };
  for (const auto& r : refused) {
    std::string arguments = r.arguments;
    for (size_t at; (at = arguments.find("KEY")) != std::string::npos;) arguments.replace(at, 3, k);
    for (size_t at; (at = arguments.find("EXE")) != std::string::npos;) arguments.replace(at, 3, e);
    SCOPED_TRACE(arguments);
    EXPECT_EQ(run(arguments).status, r.status);
  }
  EXPECT_EQ(run("").status, 2);
  EXPECT_EQ(run("--help").status, 0);
  fs::remove_all(dir);
}

}  // namespace
