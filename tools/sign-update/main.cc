// muxbrisk-sign: makes the key pair of update signing and the signed
// manifests of update executables.
//
//   muxbrisk-sign keygen SECRET_KEY_FILE   new key pair; prints the public key
//   muxbrisk-sign public SECRET_KEY_FILE   prints the public key of a key file
//   muxbrisk-sign manifest SECRET_KEY_FILE VERSION PLATFORM FILE
//                                          writes FILE.manifest beside FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/update_manifest.h"
#include "tools/sign-update/signing.h"

namespace {

constexpr char kUsage[] =
    "usage: muxbrisk-sign keygen SECRET_KEY_FILE\n"
    "       muxbrisk-sign public SECRET_KEY_FILE\n"
    "       muxbrisk-sign manifest SECRET_KEY_FILE VERSION PLATFORM FILE\n"
    "\n"
    "keygen  makes a new Ed25519 key pair, writes the secret key to SECRET_KEY_FILE\n"
    "        (readable by its owner only; an existing file is never overwritten) and\n"
    "        prints the public key for MUXBRISK_UPDATE_PUBLIC_KEY.\n"
    "public  prints the public key that belongs to SECRET_KEY_FILE.\n"
    "manifest  writes FILE.manifest: VERSION (decimal, e.g. 1.1), PLATFORM\n"
    "        (windows-x86_64 or linux-x86_64), the size and SHA-256 of FILE, signed\n"
    "        with the secret key. Publish it beside FILE on the update server; the\n"
    "        program accepts FILE only as its manifest describes it, and only when\n"
    "        VERSION is newer than its own.\n"
    "Keep SECRET_KEY_FILE out of the source tree.\n";

std::optional<std::string> readAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A manifest value: printable, no blank, not empty.
bool plainValue(const std::string& value) {
  if (value.empty()) return false;
  for (unsigned char c : value)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "muxbrisk-sign: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "keygen" && argc == 3) {
    const auto pair = signing::newKeyPair();
    if (pair.secretHex.empty()) return fail("libsodium could not be started");
    // Created new, for its owner only.
    FILE* out = nullptr;
    const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) out = ::fdopen(fd, "w");
    if (!out) return fail(std::string("cannot create ") + argv[2] + " (does it exist already?)");
    const bool written = std::fprintf(out, "%s\n", pair.secretHex.c_str()) > 0;
    if (std::fclose(out) != 0 || !written) return fail(std::string("cannot write ") + argv[2]);
    std::printf("%s\n", pair.publicHex.c_str());
    return 0;
  }
  if (command == "public" && argc == 3) {
    const auto key = readAll(argv[2]);
    const auto pk = key ? signing::publicKeyOf(*key) : std::nullopt;
    if (!pk) return fail(std::string(argv[2]) + " is not a secret key file");
    std::printf("%s\n", pk->c_str());
    return 0;
  }
  if (command == "manifest" && argc == 6) {
    const auto key = readAll(argv[2]);
    if (!key || !signing::publicKeyOf(*key)) return fail(std::string(argv[2]) + " is not a secret key file");
    const std::string version = argv[3], platform = argv[4];
    if (!plainValue(version) || !plainValue(platform)) return fail("VERSION and PLATFORM are one word each");
    const auto bytes = readAll(argv[5]);
    if (!bytes) return fail(std::string("cannot read ") + argv[5]);
    const std::string body = app::manifestBody(version, platform, *bytes);
    const auto signature = signing::sign(*key, body);
    const std::string path = std::string(argv[5]) + ".manifest";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!signature || !(out << app::manifestText(body, *signature)) || !out.flush())
      return fail("cannot write " + path);
    std::printf("%s\n", path.c_str());
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
