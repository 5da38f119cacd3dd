// muxbrisk-batch [--directory DIR] FILE: runs a batch file the way cmd /c
// runs it on Windows. The main program starts it for batch files.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/encoding.h"
#include "platform/posix/batch_interpreter.h"
#include "platform/posix/batch_runner.h"
#include "platform/posix/real_batch_effects.h"

int main(int argc, char** argv) {
  int i = 1;
  if (i + 1 < argc && std::strcmp(argv[i], platform::posix::kBatchDirectoryOption) == 0) {
    if (chdir(argv[i + 1]) != 0) std::perror(argv[i + 1]);
    i += 2;
  }
  if (i + 1 != argc) {
    std::fprintf(stderr, "usage: %s [%s DIR] FILE\n", argv[0], platform::posix::kBatchDirectoryOption);
    return 2;
  }
  const std::string file = argv[i];
  platform::batch::RealBatchEffects effects;
  // A shared lock on the file for as long as the run lasts: the program that
  // wrote it sees that a run of it is going (platform::ConsoleRun),
  // even when a terminal emulator started it elsewhere. Not inherited by the
  // commands of the run.
  const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (held >= 0) flock(held, LOCK_SH);
  // The lock is held: the run has started.
  unlink((file + platform::posix::kBatchStartMarkSuffix).c_str());
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    effects.print("'" + platform::utf8ToGbk(file) +
                  "' 不是内部或外部命令，也不是可运行的程序\n或批处理文件。\n");
    return 1;
  }
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  return platform::batch::runBatch(content, platform::utf8ToGbk(file), effects);
}
