// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platforms/clock/game_clock.h"

namespace korvalen::console {
namespace {

// The test-only speed-up of the clock never turns on by accident: only a plain whole number in
// range counts, everything else leaves the clock exact.
TEST(TestClockSpeed, OnlyAPlainWholeNumberInRangeSpeedsTheClockUp) {
  struct Case {
    const char* value;
    int speed;
  };
  const Case cases[] = {
      {nullptr, 1}, {"", 1},      {"1", 1},    {"2", 2},
      {"20", 20},   {"100", 100}, {"101", 1},  {"0", 1},
      {"-5", 1},    {"+5", 1},    {" 5", 1},   {"5 ", 1},
      {"5x", 1},    {"2.5", 1},   {"fast", 1}, {"99999999999999999999", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TestClockSpeed(c.value), c.speed) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
}  // namespace korvalen::console
