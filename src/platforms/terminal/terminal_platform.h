// SPDX-License-Identifier: GPL-3.0-or-later
// The real machine below the seam: ncursesw for the screen and keys, CLOCK_MONOTONIC for the
// ticks (platforms/clock/), the signals and other programs through platforms/host/, and the speaker
// the program hands it (platforms/speaker/speaker.h). Nothing here knows the game, nor any sound
// library.
#pragma once

#include <memory>

#include "console/platform.h"
#include "platforms/clock/game_clock.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

struct TerminalOptions {
  bool colour = true;  // false: attributes only, as on a monochrome display; displayKind() says so
};

// Opens the terminal, with the speaker given (none: silent, timing unchanged), which it owns from
// then on and lets go of its audio while the game waits or another program runs. Every exit path
// restores the terminal: destruction, a fatal error, every exit signal and the crash signals.
// SIGINT, SIGTERM, SIGHUP and the end of input on the terminal make readKey throw SignalExit.
// Throws Notice when there is no terminal to run in (standard input or output is not one, or TERM
// names none that is known).
//
// The terminal's colours follow what it can show: the VGA palette on 256 colours, the 16 ANSI
// colours, bold for bright on 8 colours; none (and a monochrome display kind) without colours or
// when NO_COLOR is set. A terminal smaller than 80x25 shows what size it needs instead, and the
// clock stands still until it is large enough again; one that says it is larger than curses can
// hold (16-bit sizes) counts as 1000x500, one that says 0 keeps the size it had. runProgram finds a
// bare name beside the running executable, then on PATH, and starts it without a shell. SIGINT
// (Ctrl+C), SIGTERM and SIGHUP while it runs are handed on to it, and the game ends once it has
// ended.
std::unique_ptr<Platform> MakeTerminalPlatform(const TerminalOptions& options = {},
                                               std::unique_ptr<Speaker> speaker = nullptr);

// The game's clock runs faster for the end-to-end tests that set kTestClockSpeedVariable
// (platforms/clock/game_clock.h), read once when the terminal opens.

}  // namespace korvalen::console
