// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's clock that never jumps: what the game's ticks and the speaker's timeline count in.
#pragma once

#include <cstdint>

namespace korvalen::console {

// CLOCK_MONOTONIC in nanoseconds.
int64_t MonotonicNs();

}  // namespace korvalen::console
