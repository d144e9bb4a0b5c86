// SPDX-License-Identifier: GPL-3.0-or-later
// The game's clock on a real machine: the monotonic time since the platform started, less the
// time the clock stood still (a display too small to show the game), run faster only for the
// end-to-end tests that ask for it.
#pragma once

#include <cstdint>

namespace korvalen::console {

// For end-to-end tests only, so a whole game in a pseudo-terminal takes seconds: a whole number
// from 2 to kMaxTestClockSpeed in this variable makes the game's clock run that many times faster
// than the monotonic clock (ticks, pauses, the countdown and the speaker's timeline alike). Read
// once when the platform opens. Unset, empty or anything else: the clock runs at its exact speed.
// Not a player's setting, and not documented for players.
inline constexpr const char* kTestClockSpeedVariable = "KORVALEN_TEST_CLOCK_SPEED";
inline constexpr int kMaxTestClockSpeed = 100;
// The speed a value of that variable asks for; 1 for anything but a whole number in range.
int TestClockSpeed(const char* value);

// Every time here is in nanoseconds; monotonicNs is MonotonicNs() at the moment asked about.
class GameClock {
 public:
  // The clock reads 0 at monotonicNs and runs speed times as fast as the monotonic clock. Before
  // it is started it reads the monotonic time itself.
  void Start(int64_t monotonicNs, int speed);

  // The game's time at monotonicNs.
  int64_t GameNs(int64_t monotonicNs) const {
    return (monotonicNs - startNs_ - PausedNs(monotonicNs)) * speed_;
  }
  // The monotonic time at which the game's clock reads gameNs, as the clock stands at
  // monotonicNs (a stand-still still going on counts up to then).
  int64_t MonotonicNsAt(int64_t gameNs, int64_t monotonicNs) const {
    return gameNs / speed_ + startNs_ + PausedNs(monotonicNs);
  }
  // How many times faster than the monotonic clock the game's clock runs: a wait of n game
  // nanoseconds lasts n / speed() monotonic ones.
  int64_t speed() const { return speed_; }

  // The clock stands still from monotonicNs on, until Run.
  void StandStill(int64_t monotonicNs) { pauseStartNs_ = monotonicNs; }
  // It runs again from monotonicNs on; the stand-still no longer counts as game time.
  void Run(int64_t monotonicNs);
  // Whether it stands still now: no deadline of the game's can come until it runs again.
  bool standsStill() const { return pauseStartNs_ >= 0; }

 private:
  // The time the clock has stood still up to monotonicNs.
  int64_t PausedNs(int64_t monotonicNs) const {
    return pausedNs_ + (pauseStartNs_ >= 0 ? monotonicNs - pauseStartNs_ : 0);
  }

  int64_t startNs_ = 0;
  int64_t speed_ = 1;          // 1 always, but in end-to-end tests that set the variable above
  int64_t pausedNs_ = 0;       // time the clock stood still, before the current stand-still
  int64_t pauseStartNs_ = -1;  // when the current stand-still began, -1 when the clock runs
};

}  // namespace korvalen::console
