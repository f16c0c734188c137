// The calendar text and the default interior.
#include <gtest/gtest.h>

#include "shared/calendar.hpp"
#include "shared/interior_layout.hpp"

namespace qm {
namespace {

TEST(FormatRemainingHours, DaysAndHours) {
  // A part that is zero is left out, so 24 gives 1d, and zero hours alone gives <1h. The last case
  // is the largest uint64_t: 24 times 768614336404564650, plus 15.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "<1h"}, {1, "1h"}, {23, "23h"}, {24, "1d"}, {25, "1d 1h"}, {48, "2d"}, {49, "2d 1h"},
      {18446744073709551615ull, "768614336404564650d 15h"}};
  for (const auto& [hours, text] : cases) EXPECT_EQ(format_remaining_hours(hours), text) << hours;
}

TEST(DefaultInteriorLayout, NoWallsAndTheDoorMidBottom) {
  struct Case {
    uint32_t width, height;
    size_t rows;
    uint32_t door_x, door_y;
  };
  // The door is at width / 2 and height - 1, so 5 by 4 gives 2, 3. With height 0 it stays at 0
  // instead of wrapping round below zero, and there are no rows to check.
  const Case cases[] = {{5, 4, 4, 2, 3}, {4, 1, 1, 2, 0}, {1, 0, 0, 0, 0}, {0, 2, 2, 0, 1}, {8, 10, 10, 4, 9}};
  for (const auto& c : cases) {
    const InteriorLayout layout = default_interior_layout(c.width, c.height);
    ASSERT_EQ(layout.walls.size(), c.rows);
    for (const auto& row : layout.walls) {
      EXPECT_EQ(row.size(), c.width);
      EXPECT_EQ(std::count(row.begin(), row.end(), true), 0);
    }
    EXPECT_EQ(layout.door_x, c.door_x);
    EXPECT_EQ(layout.door_y, c.door_y);
  }
}

}  // namespace
}  // namespace qm
