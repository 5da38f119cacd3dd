#pragma once
// Starting child processes on Linux, shared by the process service and the
// batch interpreter.
#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::posix {

struct SpawnOptions {
  bool stdinFromNull = false;  // no console input (hidden, detached)
  bool newSession = false;     // outlives the caller's terminal and session
  int outputTo = -1;           // when set: standard output and error go there
};

// Starts argv (UTF-8; argv[0] is searched in PATH when it has no '/'). The
// child gets the default action for every signal, an empty signal mask and
// no descriptor above 2. glibc's posix_spawn returns only after the exec, so
// a program that cannot run is reported here. Returns the pid, or -1.
pid_t spawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options);

// Waits until the child ends; returns its wait status, or -1.
int waitForExit(pid_t pid);

// Collects the child's exit status on a background thread, so a child that is
// not waited for leaves no zombie behind.
void reapInBackground(pid_t pid);

// The full path of `name` when it is an executable file: a name with a '/' is
// taken as it is, a bare name is searched in PATH. Empty when not found.
std::string findExecutable(const std::string& name);

// This process's own executable, from /proc/self/exe.
std::string ownExecutable();

// The current directory (UTF-8), or empty when it cannot be read.
std::string currentDirectory();

}  // namespace platform::posix
