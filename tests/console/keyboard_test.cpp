// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "console/console.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::console {
namespace {

// Drives the console's keyboard calls with keys scripted for given ticks on a virtual clock, so no
// real time passes. Pauses and waits move that clock on, and the tests read it back to see how
// long a call lasted.
class KeyboardTest : public ::testing::Test {
 protected:
  VirtualPlatform platform;
  // Built from platform, so it has to be declared after it.
  Console con{platform};
};

TEST_F(KeyboardTest, TypedAheadKeysComeOutOfPollKeyOneByOne) {
  platform.PressAtTick(3, 'A');
  platform.PressAtTick(5, key::kF1);
  con.PauseTicks(10);
  EXPECT_EQ(con.PollKey(), "A");
  EXPECT_EQ(con.PollKey(), std::string("\0;", 2));  // a zero byte and scan code 59
  EXPECT_EQ(con.PollKey(), "");
}

TEST_F(KeyboardTest, WaitKeyDiscardsTypedAheadKeysAndWaits) {
  platform.PressAtTick(3, 'A');
  platform.PressAtTick(5, 'B');
  platform.PressAtTick(40, key::kF1);
  con.PauseTicks(10);
  // A and B arrived during the pause, which ended at tick 10, and are dropped; the wait then runs
  // on to F1 at tick 40.
  EXPECT_EQ(con.WaitKey(), key::kF1);
  EXPECT_EQ(platform.NowTick(), 40);
}

TEST_F(KeyboardTest, NextKeyKeepsTypedAheadKeys) {
  platform.Type({'x', 'y'});
  EXPECT_EQ(con.NextKey(), 'x');
  EXPECT_EQ(con.NextKey(), 'y');
  platform.PressAtTick(7, key::kEnter);
  EXPECT_EQ(con.NextKey(), key::kEnter);
  EXPECT_EQ(platform.NowTick(), 7);
  // With the script empty the wait throws instead of hanging the test.
  EXPECT_THROW(con.NextKey(), ScriptExhausted);
}

TEST_F(KeyboardTest, CapsLockAppliesToKeysAsTheyArrive) {
  platform.PressAtTick(1, 'a');
  con.PauseTicks(2);  // 'a' arrived before caps lock: it keeps its case
  con.SetCapsLock();
  platform.PressAtTick(3, 'b');
  platform.PressAtTick(3, '1');
  con.PauseTicks(2);
  EXPECT_EQ(con.PollKey(), "a");
  EXPECT_EQ(con.PollKey(), "B");
  EXPECT_EQ(con.PollKey(), "1");
}

TEST_F(KeyboardTest, PauseTicksCountsChangesOfTheCounter) {
  con.PauseTicks(0);
  con.PauseTicks(-3);
  EXPECT_EQ(platform.nowNs(), 0);
  // Starting in the middle of a tick, n changes last between n - 1 and n tick periods.
  platform.SetNowNs(TickStartNs(5) + 30'000'000);
  // Tick 5 has begun already, so 18 changes end at the start of tick 23.
  con.PauseTicks(18);
  EXPECT_EQ(platform.nowNs(), TickStartNs(23));
  const double seconds = static_cast<double>(TickStartNs(23) - TickStartNs(5) - 30'000'000) / 1e9;
  EXPECT_LT(seconds, 1.0);
  // A tick is about 54.93 ms: 18 of them less the 30 ms already gone are about 958.7 ms, above the
  // 933.7 ms of 17 whole ticks.
  EXPECT_GT(seconds, 17 * 65536.0 / 1193180);
}

TEST_F(KeyboardTest, WaitsShowTheScreenOnlyWhenItChanged) {
  con.WriteText("hello", 1, 1, 15);
  con.PauseTicks(1);
  EXPECT_EQ(platform.TextAt(1, 1, 5), "hello");
  // Counted after the first pause has shown the text, so a further show could come only from the
  // calls below.
  const int shows = platform.ShowCount();
  con.PauseTicks(1);
  con.PollKey();
  EXPECT_EQ(platform.ShowCount(), shows);
}

}  // namespace
}  // namespace korvalen::console
