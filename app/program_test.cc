// The handler table is in the order the window layouts number handlers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/program.h"

namespace app {
namespace {

TEST(HandlerTable, FollowsTheListTheLayoutsAreBuiltFrom) {
  std::ifstream list(MUXBRISK_HANDLER_LIST);
  ASSERT_TRUE(list) << MUXBRISK_HANDLER_LIST;
  std::vector<std::string> names;
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) names.push_back(line);
  auto table = handlerTable();
  ASSERT_EQ(table.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(table[i].name, names[i]) << "offset " << i;
    EXPECT_EQ(muxbriskProgram().codeBase[i], table[i].routine);
  }
}

}  // namespace
}  // namespace app
