// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/clock/game_clock.h"

#include <gtest/gtest.h>

namespace korvalen::console {
namespace {

constexpr int64_t kSecond = 1'000'000'000;

TEST(GameClock, CountsFromItsStartAtItsSpeed) {
  struct Case {
    int speed;
    int64_t monotonicNs;
    int64_t gameNs;
  };
  const Case cases[] = {{1, 10 * kSecond, 0},
                        {1, 13 * kSecond, 3 * kSecond},
                        {50, 10 * kSecond, 0},
                        {50, 13 * kSecond, 150 * kSecond}};
  for (const Case& c : cases) {
    GameClock clock;
    clock.Start(10 * kSecond, c.speed);
    EXPECT_EQ(clock.GameNs(c.monotonicNs), c.gameNs) << "speed " << c.speed;
    EXPECT_EQ(clock.MonotonicNsAt(c.gameNs, c.monotonicNs), c.monotonicNs) << "speed " << c.speed;
  }
}

TEST(GameClock, NotStartedItReadsTheMonotonicTime) {
  const GameClock clock;
  EXPECT_EQ(clock.GameNs(7 * kSecond), 7 * kSecond);
  EXPECT_EQ(clock.speed(), 1);
}

// A display too small for the game stops the clock: neither the game's time nor the speaker's
// timeline moves on while it stands still, and the time it stood counts for nothing afterwards.
TEST(GameClock, TheTimeItStoodStillIsNotTheGamesTime) {
  GameClock clock;
  clock.Start(0, 2);
  clock.StandStill(5 * kSecond);
  EXPECT_EQ(clock.GameNs(5 * kSecond), 10 * kSecond);
  EXPECT_EQ(clock.GameNs(9 * kSecond), 10 * kSecond);
  // A sound due one game second from now sounds one monotonic half-second after the clock runs.
  EXPECT_EQ(clock.MonotonicNsAt(11 * kSecond, 9 * kSecond), 9 * kSecond + kSecond / 2);
  clock.Run(9 * kSecond);
  EXPECT_EQ(clock.GameNs(10 * kSecond), 12 * kSecond);
  clock.Run(10 * kSecond);  // it ran already: nothing changes
  EXPECT_EQ(clock.GameNs(10 * kSecond), 12 * kSecond);
  // A second stand-still adds to the first.
  clock.StandStill(10 * kSecond);
  clock.Run(14 * kSecond);
  EXPECT_EQ(clock.GameNs(15 * kSecond), 14 * kSecond);
  EXPECT_EQ(clock.MonotonicNsAt(14 * kSecond, 15 * kSecond), 15 * kSecond);
}

}  // namespace
}  // namespace korvalen::console
