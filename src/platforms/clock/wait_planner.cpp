// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/clock/wait_planner.h"

#include <algorithm>

namespace korvalen::console {

int64_t BlinkEdgeAfterNs(int64_t monotonicNs, int64_t originNs, int64_t halfPeriodNs) {
  const int64_t t = std::max<int64_t>(monotonicNs - originNs, 0);
  return originNs + (t / halfPeriodNs + 1) * halfPeriodNs;
}

int TimeoutMs(int64_t nowNs, int64_t wakeNs) {
  if (wakeNs == kNoWakeNs) return -1;
  if (wakeNs <= nowNs) return 0;
  const int64_t ms = (wakeNs - nowNs - 1) / 1'000'000 + 1;
  return static_cast<int>(std::min<int64_t>(ms, kLongestTimeoutMs));
}

bool WaitPlanner::Begin(int64_t monotonicNs) {
  nowNs_ = monotonicNs;
  wakeNs_ = kNoWakeNs;
  if (deadlineNs_ == kNoDeadlineNs || clock_.standsStill()) return true;
  const int64_t left = deadlineNs_ - clock_.GameNs(monotonicNs);
  if (left <= 0) {
    if (polled_) return false;
    polled_ = true;
    wakeNs_ = monotonicNs;  // one look at the input, without sleeping
    return true;
  }
  // Rounded up: at the moment it wakes the game's clock has reached the deadline.
  const int64_t speed = clock_.speed();
  const int64_t monotonicLeft = left / speed + (left % speed != 0 ? 1 : 0);
  // A deadline beyond what the clock can count still wakes, after the longest sleep.
  wakeNs_ = monotonicLeft < kNoWakeNs - monotonicNs ? monotonicNs + monotonicLeft : kNoWakeNs - 1;
  return true;
}

void WaitPlanner::WakeBy(int64_t atNs) {
  wakeNs_ = std::min(wakeNs_, atNs);
}

}  // namespace korvalen::console
