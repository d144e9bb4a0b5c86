// The real machine below the seam: ncursesw for the screen and keys, SDL2 audio for the speaker,
// CLOCK_MONOTONIC for the ticks. Nothing here knows the game.
#pragma once

#include <memory>

#include "console/platform.h"

namespace korvalen::console {

struct TerminalOptions {
  bool sound = true;  // false: never open an audio device (the speaker is silent, timing unchanged)
};

// Opens audio (before curses, its messages kept off the screen), then the terminal. Every exit path
// restores the terminal: destruction, a fatal error, SIGINT/SIGTERM/SIGHUP and crash signals.
// SIGINT, SIGTERM, SIGHUP and the end of input on the terminal make readKey throw SignalExit.
std::unique_ptr<Platform> MakeTerminalPlatform(const TerminalOptions& options = {});

}  // namespace korvalen::console
