#pragma once
// The rule every download test holds the engine to: a task that reports
// itself complete has a file byte-identical to the source; any other end is
// a failure with a logged reason. Never a silently wrong file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "tests/download/download_run.h"

namespace dltest {

// Where two byte strings first differ, for a readable failure message.
inline std::string firstDifference(std::string_view got, std::string_view want) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " instead of " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) return "first difference at byte " + std::to_string(i);
  return {};
}

inline void expectWholeOrFailed(const DownloadRun& run, const std::filesystem::path& file, std::string_view source) {
  ASSERT_TRUE(run.started);
  ASSERT_TRUE(run.ended) << "no end reported in the time allowed\n" << run.logText();
  if (run.complete) {
    EXPECT_EQ(run.endValue, static_cast<int64_t>(source.size()));
    EXPECT_EQ(firstDifference(readWhole(file), source), "") << "reported complete\n" << run.logText();
  } else {
    EXPECT_TRUE(run.loggedFailure()) << "a failure without a logged reason; the file: "
                                     << (std::filesystem::exists(file) ? firstDifference(readWhole(file), source) : "none")
                                     << "\n"
                                     << run.logText();
  }
}

}  // namespace dltest
