// SPDX-License-Identifier: GPL-3.0-or-later
// The game in a window of its own, as a PC showed it: the VGA text mode drawn by SDL2, scaled to
// the window with the CRT's 4:3 shape kept, SDL's key events as the PC's codes, and the speaker
// the program hands it (platforms/speaker/speaker.h). Nothing here knows the game.
#pragma once

#include <memory>
#include <string>

#include "console/platform.h"
#include "console/platform_host.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

struct WindowOptions {
  bool squarePixels = false;  // true: the picture keeps 720:400 instead of the CRT's 4:3
  std::string title = "Korvalen";
  // The program's signals, restore actions and other programs (console/platform_host.h): required.
  PlatformHost* host = nullptr;
};

// Opens the window on the desktop ($DISPLAY or $WAYLAND_DISPLAY, or whichever video driver SDL is
// told to use), with the speaker given (none: silent, timing unchanged), which it owns from then
// on. Throws Notice when no window can be opened. Alt+Enter and F11 switch full screen on and off;
// closing the window makes readKey throw SignalExit{SIGHUP}, a hang-up, as SIGINT, SIGTERM and
// SIGHUP throw theirs. The window draws only when a cell, the cursor or a blink phase changed, and
// while the game waits the process sleeps but for the blink's own edges. A display that goes away
// (its server ended) is a hang-up too. runProgram starts the other program with --window
// (--window=square with square pixels), so that it opens a window of its own, and hides this one
// until it has ended. The game's clock runs faster for the end-to-end tests that set
// kTestClockSpeedVariable (platforms/clock/game_clock.h).
std::unique_ptr<Platform> MakeWindowPlatform(const WindowOptions& options = {},
                                             std::unique_ptr<Speaker> speaker = nullptr);

}  // namespace korvalen::console
