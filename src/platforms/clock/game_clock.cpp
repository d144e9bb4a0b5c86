// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/clock/game_clock.h"

#include <cerrno>
#include <cstdlib>

namespace korvalen::console {

// Reads the test speed, and keeps the start and the sum of finished stand-stills that the clock's
// readings subtract.
int TestClockSpeed(const char* value) {
  // strtol would skip leading spaces and take a sign; asking for a first digit of 1 to 9 refuses
  // both.
  if (value == nullptr || *value < '1' || *value > '9') return 1;
  char* end = nullptr;
  errno = 0;
  const long speed = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || speed < 1 || speed > kMaxTestClockSpeed) return 1;
  return static_cast<int>(speed);
}

void GameClock::Start(int64_t monotonicNs, int speed) {
  speed_ = speed;
  startNs_ = monotonicNs;
}

void GameClock::Run(int64_t monotonicNs) {
  // Already running: there is no stand-still to add.
  if (pauseStartNs_ < 0) return;
  pausedNs_ += monotonicNs - pauseStartNs_;
  pauseStartNs_ = -1;
}

}  // namespace korvalen::console
