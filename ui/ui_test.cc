// The reading order that the Tab key follows on every backend.
#include "ui/ui.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(ReadingOrder, RowsFromTheTopAndLeftToRightInEachRow) {
  struct Case {
    const char* name;
    std::vector<ClientRect> rects;
    std::vector<size_t> order;
  };
  // In the tall-control case, the head {585,18,110,30} has doubled middle 66. {720,28,40,40} joins
  // because 66 lies within 56..136. Both {190,33,...} and {45,33,...} join exactly on their top
  // edge, since 2*33 = 66 and the test is ≤. {585,48,...} has a doubled top of 96 and starts the
  // next row.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"a button and its path box, one pixel apart in height",
       {{100, 40, 300, 22}, {20, 39, 60, 25}},
       {1, 0}},
      {"two rows given bottom first", {{20, 80, 60, 25}, {100, 80, 300, 22}, {20, 40, 60, 25}}, {2, 0, 1}},
      {"a tall control beside two short ones joins the first row",
       {{585, 18, 110, 30}, {720, 28, 40, 40}, {190, 33, 80, 30}, {45, 33, 110, 30}, {585, 48, 100, 30}},
       {3, 2, 0, 1, 4}},
      {"a box under a row of buttons", {{9, 260, 780, 120}, {430, 525, 60, 30}, {22, 527, 60, 30}}, {0, 2, 1}},
      {"equal places keep their given order", {{10, 10, 20, 20}, {10, 10, 20, 20}}, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readingOrder(c.rects), c.order);
  }
}

}  // namespace
}  // namespace ui
