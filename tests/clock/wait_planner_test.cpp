// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/clock/wait_planner.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "console/screen_image.h"

namespace korvalen::console {
namespace {

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kSecond = 1'000 * kMs;
// The monotonic time the platform started at, in every case below.
constexpr int64_t kStart = 100 * kSecond;

// One readKey's rounds on a clock started at kStart: at every monotonic time given, whether the
// wait goes on, and when it wakes.
struct Round {
  int64_t monotonicNs;
  bool goesOn;
  int64_t wakeNs;  // kNoWakeNs for none
  int timeoutMs;
};

struct Case {
  const char* what;
  int speed;
  std::optional<int64_t> standStillAtNs;  // the display became too small then
  int64_t deadlineNs;                     // on the game's clock
  std::vector<Round> rounds;
};

TEST(WaitPlanner, TheDeadlineIsAWakeUpAndOneLookAtTheInputAfterIt) {
  const Case cases[] = {
      {"no deadline: only an event ends the wait",
       1,
       {},
       kNoDeadlineNs,
       {{kStart, true, kNoWakeNs, -1}, {kStart + 900 * kSecond, true, kNoWakeNs, -1}}},
      {"a deadline ahead wakes the wait when it comes",
       1,
       {},
       5 * kSecond,
       {{kStart + 2 * kSecond, true, kStart + 5 * kSecond, 3000}}},
      {"the deadline come: one round more that does not sleep, then the wait is over",
       1,
       {},
       5 * kSecond,
       {{kStart + 2 * kSecond, true, kStart + 5 * kSecond, 3000},
        {kStart + 5 * kSecond, true, kStart + 5 * kSecond, 0},
        {kStart + 5 * kSecond + 1, false, kNoWakeNs, -1}}},
      {"a deadline past already still looks at the input once",
       1,
       {},
       0,
       {{kStart + kSecond, true, kStart + kSecond, 0}, {kStart + kSecond, false, kNoWakeNs, -1}}},
      {"a clock fifty times as fast waits a fiftieth as long",
       50,
       {},
       5 * kSecond,
       {{kStart, true, kStart + 100 * kMs, 100}}},
      {"the game's time left at three times the speed is rounded up to whole nanoseconds",
       3,
       {},
       10,
       {{kStart, true, kStart + 4, 1},
        {kStart + 4, true, kStart + 4, 0},
        {kStart + 5, false, 0, 0}}},
      {"while the clock stands still the deadline cannot come",
       1,
       kStart + kSecond,
       2 * kSecond,
       {{kStart + 3 * kSecond, true, kNoWakeNs, -1}, {kStart + 9 * kSecond, true, kNoWakeNs, -1}}},
      {"a deadline beyond the monotonic clock's range still wakes, after the longest sleep",
       1,
       {},
       kNoDeadlineNs - 1,
       {{kStart, true, kNoWakeNs - 1, kLongestTimeoutMs}}},
  };
  for (const Case& c : cases) {
    GameClock clock;
    clock.Start(kStart, c.speed);
    if (c.standStillAtNs) clock.StandStill(*c.standStillAtNs);
    WaitPlanner wait(clock, c.deadlineNs);
    for (const Round& r : c.rounds) {
      const bool goesOn = wait.Begin(r.monotonicNs);
      EXPECT_EQ(goesOn, r.goesOn) << c.what << ", at " << r.monotonicNs - kStart;
      if (!goesOn || !r.goesOn) continue;
      EXPECT_EQ(wait.nowNs(), r.monotonicNs) << c.what;
      EXPECT_EQ(wait.wakeNs(), r.wakeNs) << c.what << ", at " << r.monotonicNs - kStart;
      EXPECT_EQ(wait.timeoutMs(), r.timeoutMs) << c.what << ", at " << r.monotonicNs - kStart;
    }
  }
}

// The stand-still of a display too small: once the clock runs again the deadline is as far off as
// it was when it stopped.
TEST(WaitPlanner, AStandStillPutsTheDeadlineOffByItsLength) {
  GameClock clock;
  clock.Start(kStart, 1);
  WaitPlanner wait(clock, 5 * kSecond);
  clock.StandStill(kStart + 2 * kSecond);
  ASSERT_TRUE(wait.Begin(kStart + 6 * kSecond));
  EXPECT_EQ(wait.wakeNs(), kNoWakeNs);
  clock.Run(kStart + 7 * kSecond);
  ASSERT_TRUE(wait.Begin(kStart + 7 * kSecond));
  EXPECT_EQ(wait.wakeNs(), kStart + 10 * kSecond);
}

TEST(WaitPlanner, ARoundWakesForTheFirstOfItsMoments) {
  struct Limits {
    const char* what;
    int64_t deadlineNs;
    bool textBlinks;
    bool cursorBlinks;
    std::optional<int64_t> limitNs;  // a platform's own, or the speaker's let-go
    int64_t wakeNs;
  };
  // At kStart + 1 s: the text's next edge is at kStart + 5 half periods (1142.9 ms), the cursor's
  // at kStart + 9 (1028.6 ms).
  const int64_t now = kStart + kSecond;
  const Limits cases[] = {
      {"the deadline alone", 3 * kSecond, false, false, {}, kStart + 3 * kSecond},
      {"the text's blink first", 3 * kSecond, true, false, {}, kStart + 5 * kTextBlinkHalfNs},
      {"the cursor's blink first", 3 * kSecond, true, true, {}, kStart + 9 * kCursorBlinkHalfNs},
      {"a blink with no deadline", kNoDeadlineNs, true, false, {}, kStart + 5 * kTextBlinkHalfNs},
      {"a nearer limit", 3 * kSecond, true, true, now + 20 * kMs, now + 20 * kMs},
      {"a farther limit changes nothing", 3 * kSecond, false, false, now + 9 * kSecond,
       kStart + 3 * kSecond},
      {"a limit with nothing else", kNoDeadlineNs, false, false, now + 9 * kSecond,
       now + 9 * kSecond},
      {"the round that only looks at the input is not delayed by a blink", 0, true, true,
       now + 5 * kMs, now},
  };
  for (const Limits& c : cases) {
    GameClock clock;
    clock.Start(kStart, 1);
    WaitPlanner wait(clock, c.deadlineNs);
    ASSERT_TRUE(wait.Begin(now)) << c.what;
    if (c.textBlinks) wait.WakeForBlink(kStart, kTextBlinkHalfNs);
    if (c.cursorBlinks) wait.WakeForBlink(kStart, kCursorBlinkHalfNs);
    if (c.limitNs) wait.WakeBy(*c.limitNs);
    EXPECT_EQ(wait.wakeNs(), c.wakeNs) << c.what;
  }
}

// Every round plans afresh: a blink's edge or a limit of one round does not stay for the next.
TEST(WaitPlanner, EveryRoundStartsFromTheDeadline) {
  GameClock clock;
  clock.Start(kStart, 1);
  WaitPlanner wait(clock, 3 * kSecond);
  ASSERT_TRUE(wait.Begin(kStart));
  wait.WakeBy(kStart + 10 * kMs);
  ASSERT_TRUE(wait.Begin(kStart + 10 * kMs));
  EXPECT_EQ(wait.wakeNs(), kStart + 3 * kSecond);
}

// Planning a round may take a while (the speaker letting its audio go waits for the audio threads
// to end): the sleep that follows counts from the clock read again, so the round still ends on
// its moment.
TEST(WaitPlanner, TheSleepCountsFromWhenItBeginsNotFromThePlanning) {
  GameClock clock;
  clock.Start(kStart, 1);
  WaitPlanner wait(clock, 660 * kMs);
  ASSERT_TRUE(wait.Begin(kStart + 120 * kMs));
  EXPECT_EQ(wait.timeoutMs(), 540);
  EXPECT_EQ(wait.timeoutMs(kStart + 135 * kMs), 525) << "15 ms of letting go";
  EXPECT_EQ(wait.timeoutMs(kStart + 700 * kMs), 0) << "past the moment: no sleep";
}

TEST(WaitPlanner, BlinkEdgesCountFromTheirOrigin) {
  struct Edge {
    int64_t monotonicNs;
    int64_t originNs;
    int64_t halfPeriodNs;
    int64_t edgeNs;
  };
  const Edge cases[] = {
      {0, 0, 100, 100},
      {99, 0, 100, 100},
      {100, 0, 100, 200},
      {1250, 1000, 100, 1300},
      {1300, 1000, 100, 1400},
      {50, 1000, 100, 1100},  // before it
      {kStart, 0, kTextBlinkHalfNs, (kStart / kTextBlinkHalfNs + 1) * kTextBlinkHalfNs},
  };
  for (const Edge& c : cases) {
    EXPECT_EQ(BlinkEdgeAfterNs(c.monotonicNs, c.originNs, c.halfPeriodNs), c.edgeNs)
        << c.monotonicNs << " from " << c.originNs << " every " << c.halfPeriodNs;
  }
}

TEST(WaitPlanner, TimeoutsAreWholeMillisecondsRoundedUp) {
  struct Timeout {
    int64_t nowNs;
    int64_t wakeNs;
    int ms;
  };
  const Timeout cases[] = {
      {kStart, kNoWakeNs, -1},
      {kStart, kStart, 0},
      {kStart, kStart - kSecond, 0},  // a moment past already
      {kStart, kStart + 1, 1},
      {kStart, kStart + kMs, 1},
      {kStart, kStart + kMs + 1, 2},
      {kStart, kStart + 3 * kSecond, 3000},
      {kStart, kNoWakeNs - 1, kLongestTimeoutMs},
  };
  for (const Timeout& c : cases) {
    EXPECT_EQ(TimeoutMs(c.nowNs, c.wakeNs), c.ms) << c.wakeNs - c.nowNs << " ns";
  }
}

}  // namespace
}  // namespace korvalen::console
