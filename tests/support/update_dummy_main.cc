// A stand-in for the program in tests of its self-replacement. Started with
// "--wait" it plays the running old version: it writes NAME.alive beside
// itself and waits (at most a minute) to be ended. Started without
// arguments it plays the new version: it writes NAME.started and ends.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const std::string self = argv[0];
  const bool waiting = argc > 1 && std::string(argv[1]) == "--wait";
  std::ofstream(self + (waiting ? ".alive" : ".started")) << self;
  if (waiting) std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
