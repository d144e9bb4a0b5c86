// SPDX-License-Identifier: GPL-3.0-or-later
// How every platform plans a wait for a key: readKey(deadline) sleeps until a key, a signal, a
// resize or the first of the moments planned here, and wakes for nothing else, so a game that
// waits with nothing on the screen changing costs no wake-ups at all. Pure: the caller says what
// time it is, and sleeps (poll, SDL, a browser's timer) for the time this says.
#pragma once

#include <cstdint>
#include <limits>

#include "platforms/clock/game_clock.h"

namespace korvalen::console {

// A wake-up that never comes: only an event ends the sleep.
inline constexpr int64_t kNoWakeNs = std::numeric_limits<int64_t>::max();
// A deadline that never comes (the seam's kForever).
inline constexpr int64_t kNoDeadlineNs = std::numeric_limits<int64_t>::max();

// The next edge after monotonicNs of a blink that changes every halfPeriodNs, its phases counted
// from originNs (the first phase runs from there; a time before it counts as the origin).
int64_t BlinkEdgeAfterNs(int64_t monotonicNs, int64_t originNs, int64_t halfPeriodNs);

// The longest sleep a wait is given in one go, in milliseconds: poll(2) and SDL take an int.
inline constexpr int kLongestTimeoutMs = std::numeric_limits<int>::max() / 2;
// A sleep from nowNs until wakeNs as the timeout of a wait in milliseconds: rounded up, so it never
// wakes before its moment; 0 for a moment come already; -1 (no timeout) for kNoWakeNs; at most
// kLongestTimeoutMs.
int TimeoutMs(int64_t nowNs, int64_t wakeNs);

// One readKey(deadlineNs): made when it begins, asked again at every round of its loop (every time
// the platform is about to sleep). Every time is CLOCK_MONOTONIC in nanoseconds but the deadline,
// which is the game's clock's.
//
//   WaitPlanner wait(clock, deadlineNs);
//   for (;;) {
//     ... a key that is there is returned; signals are looked at ...
//     if (!wait.Begin(MonotonicNs())) return std::nullopt;  // the deadline has come
//     if (somethingBlinks) wait.WakeForBlink(originNs, kTextBlinkHalfNs);
//     if (speaker) wait.WakeBy(speaker->RestDuringWait(wait.nowNs(), wait.wakeNs()));
//     sleep for wait.timeoutMs(MonotonicNs()), then read what came
//   }
class WaitPlanner {
 public:
  // deadlineNs on the game's clock, kNoDeadlineNs for none. The clock is the platform's and must
  // outlive the planner.
  WaitPlanner(const GameClock& clock, int64_t deadlineNs)
      : clock_(clock), deadlineNs_(deadlineNs) {}

  // Plans a round at monotonicNs: it wakes for the deadline (the game's time turned into the
  // monotonic moment the game's clock reaches it, at the clock's speed). False when the wait is
  // over. A deadline that has come ends the wait only after one round more that looks at the input
  // without sleeping, so a key typed just before it is still read. While the clock stands still (a
  // display too small to show the game) no deadline can come: only an event ends the round.
  bool Begin(int64_t monotonicNs);

  // The round wakes at atNs at the latest: a platform's own limit, or what the speaker's let-go
  // needs (platforms/speaker/speaker.h RestDuringWait(nowNs(), wakeNs()), which lets the audio go
  // when that is due and the round has room for it).
  void WakeBy(int64_t atNs);
  // The round wakes at the next edge of a blink (BlinkEdgeAfterNs above) that is on the screen.
  void WakeForBlink(int64_t originNs, int64_t halfPeriodNs) {
    WakeBy(BlinkEdgeAfterNs(nowNs_, originNs, halfPeriodNs));
  }

  int64_t nowNs() const { return nowNs_; }
  // When the round wakes by itself: kNoWakeNs for never.
  int64_t wakeNs() const { return wakeNs_; }
  // The round's sleep, for poll(2) and the like (TimeoutMs above).
  int timeoutMs() const { return TimeoutMs(nowNs_, wakeNs_); }
  // The same from monotonicNs, the clock read again once the round is planned: letting the audio
  // go (RestDuringWait) waits for the audio threads to end, some milliseconds that the sleep must
  // not add to the round.
  int timeoutMs(int64_t monotonicNs) const { return TimeoutMs(monotonicNs, wakeNs_); }

 private:
  const GameClock& clock_;
  int64_t deadlineNs_;
  bool polled_ = false;  // a round past the deadline has looked at the input
  int64_t nowNs_ = 0;
  int64_t wakeNs_ = kNoWakeNs;
};

}  // namespace korvalen::console
