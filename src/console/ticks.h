// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's clock tick: 1193180 Hz timer / 65536 = 18.2 ticks a second. Ticks are computed from
// elapsed monotonic time, never accumulated, so a long game does not drift.
#pragma once

#include <cstdint>

namespace korvalen::console {

constexpr int64_t kTimerHz = 1193180;
constexpr int64_t kTimerDivisor = 65536;
constexpr int64_t kNsPerSecond = 1'000'000'000;

// Wide enough for nanoseconds times 1193180 over any run.
__extension__ using Int128 = __int128;

// The tick that is running at time ns.
constexpr int64_t TickAt(int64_t ns) {
  return static_cast<int64_t>(static_cast<Int128>(ns) * kTimerHz /
                              (static_cast<Int128>(kTimerDivisor) * kNsPerSecond));
}

// The first nanosecond of a tick.
constexpr int64_t TickStartNs(int64_t tick) {
  const Int128 num = static_cast<Int128>(tick) * kTimerDivisor * kNsPerSecond;
  return static_cast<int64_t>((num + kTimerHz - 1) / kTimerHz);
}

static_assert(TickAt(TickStartNs(1)) == 1 && TickAt(TickStartNs(1) - 1) == 0);
static_assert(TickAt(TickStartNs(123456)) == 123456 && TickAt(TickStartNs(123456) - 1) == 123455);

}  // namespace korvalen::console
