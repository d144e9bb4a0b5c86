// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/clock/monotonic_clock.h"

#include <time.h>

namespace korvalen::console {

// Joins the clock's seconds and nanoseconds into one count: 2 s and 5 ns give 2'000'000'005.
int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace korvalen::console
