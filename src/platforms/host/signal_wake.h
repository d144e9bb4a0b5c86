// SPDX-License-Identifier: GPL-3.0-or-later
// A self-pipe that wakes a wait for a signal. The game's signal handlers (exit and resize) write a
// byte into it, so a wait that polls its read end beside its input returns at once, also for a
// signal that landed just before the wait began: a wait with no deadline never has to wake by
// itself to look at the signals.
#pragma once

namespace korvalen::console {

// The pipe is made once, on first use: both ends non-blocking and closed in a program the game
// starts. -1 when it could not be made (then a wait has to look at the signals now and again).
int SignalWakeFd();

// Async-signal-safe: one byte into the pipe (a full pipe is already awake); errno is kept.
void WakeFromSignal();

// Reads what the signals wrote, so the next wait sleeps again. Call before looking at the flags.
void DrainSignalWake();

}  // namespace korvalen::console
