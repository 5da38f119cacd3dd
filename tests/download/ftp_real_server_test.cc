// FTP downloads from a real server: Debian's pyftpdlib on 127.0.0.1 and on
// ::1 (where the engine speaks EPSV and EPRT), in passive mode and in active
// mode (its PASV and EPSV switched off), with one and five connections; the
// file must arrive byte for byte.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/engine_harness.h"

namespace dl {
namespace {

namespace fs = std::filesystem;
using testsupport::TaskRecorder;

// Serves `root` read-only to anonymous users; prints the port it bound.
constexpr const char* kServerScript = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
authorizer = DummyAuthorizer()
authorizer.add_anonymous(sys.argv[1])
class Handler(FTPHandler):
    pass
Handler.authorizer = authorizer
if sys.argv[2] == 'active':
    Handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k not in ('PASV', 'EPSV')}
server = FTPServer((sys.argv[3], 0), Handler)
print(server.address[1], flush=True)
server.serve_forever(timeout=0.5)
)";

class PyFtpServer {
 public:
  PyFtpServer(const fs::path& root, bool active, const char* address) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      ::close(out[0]);
      ::execl("/usr/bin/python3", "python3", "-c", kServerScript, root.c_str(), active ? "active" : "passive",
              address, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* in = ::fdopen(out[0], "r");
    if (in == nullptr || std::fscanf(in, "%d", &port_) != 1) port_ = 0;
    if (in != nullptr) std::fclose(in);
  }
  ~PyFtpServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

TEST(FtpRealServer, PassiveAndActiveWithOneAndFiveConnections) {
  const testsupport::ScratchFolder scratch("pyftpd");
  const fs::path& dir = scratch.path();
  const fs::path served = dir / "served";
  fs::create_directories(served);
  const std::string body = testsupport::randomBytes(6 * 1024 * 1024 + 321, 11);
  std::ofstream(served / "big file.bin", std::ios::binary) << body;
  for (const char* address : {"127.0.0.1", "::1"}) {
    const std::string host = address[0] == ':' ? "[" + std::string(address) + "]" : address;
    for (bool active : {false, true}) {
      PyFtpServer server(served, active, address);
      ASSERT_GT(server.port(), 0) << "pyftpdlib did not start";
      for (int connections : {1, 5}) {
        SCOPED_TRACE(host + (active ? " active" : " passive") + " x" + std::to_string(connections));
        TaskRecorder recorder;
        const bool v6 = host[0] == '[';
        const fs::path target =
            dir / (std::string(v6 ? "v6-" : "v4-") + (active ? "a" : "p") + std::to_string(connections) + ".bin");
        TaskParam p = testsupport::engineTask("ftp://" + host + ":" + std::to_string(server.port()) + "/big%20file.bin",
                                              dir, connections, recorder);
        p.localPath = target.string();  // a file name, not a folder
        p.retryCount = 3;
        p.retryWaitMs = 200;
        p.receiveTimeout = 10000;
        {
          Download download;
          ASSERT_TRUE(download.startTask(p));
          ASSERT_TRUE(recorder.waitForEnd());
        }
        ASSERT_EQ(recorder.endComplete, 1) << recorder.dump();
        EXPECT_TRUE(testsupport::readWhole(target) == body);
        EXPECT_EQ(recorder.logged("尝试主动模式连接"), active);
        EXPECT_EQ(recorder.logged("站点支持断点续传"), true);
        // Over IPv6 the data connection is asked for with EPSV or EPRT, which
        // name no address; PASV and PORT only over IPv4.
        EXPECT_EQ(recorder.logged(active ? "EPRT |2|::1|" : "EPSV"), v6) << recorder.dump();
        EXPECT_EQ(recorder.logged(active ? "PORT 127,0,0,1," : "PASV"), !v6);
      }
    }
  }
}

}  // namespace
}  // namespace dl
