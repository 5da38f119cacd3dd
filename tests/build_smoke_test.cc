// What every suite takes for granted about the compilers, checked on both
// builds: narrow literals become GBK bytes, and std::thread and std::mutex
// work (on Windows only with mingw-w64's posix thread model).
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

struct GbkLiteral {
  const char* literal;
  const char* gbk;
};

// 誠 ends in 0x5C ('\\') in GBK: it must survive as two bytes, not an escape.
constexpr GbkLiteral kGbkLiterals[] = {
    {"英语", "\xD3\xA2\xD3\xEF"},
    {"生成", "\xC9\xFA\xB3\xC9"},
    {"运行", "\xD4\xCB\xD0\xD0"},
    {"誠", "\xD5\x5C"},
    {"a英b", "a\xD3\xA2" "b"},
};

TEST(BuildSmoke, NarrowLiteralsAreGbkBytes) {
  for (const GbkLiteral& c : kGbkLiterals) {
    SCOPED_TRACE(c.gbk);
    EXPECT_EQ(std::string(c.literal), std::string(c.gbk));
  }
}

TEST(BuildSmoke, ThreadsShareAMutex) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 10000;
  std::mutex lock;
  long total = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < kThreads; ++i) {
    workers.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        std::lock_guard<std::mutex> hold(lock);
        ++total;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(total, long{kThreads} * kRounds);
}

}  // namespace
