// SPDX-License-Identifier: GPL-3.0-or-later
// Where a program is shown, chosen in one place for every program: what its first argument asks
// for under the program's own rules, what it takes without one, and the platform opened.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/platform.h"
#include "platforms/speaker/speaker.h"

namespace korvalen::console {

// In the terminal the program was started from, or in a window of its own.
enum class PlatformKind { kTerminal, kWindow };

// What a program takes as its first argument to choose where it is shown, and what it does
// without one. --window and --window=square (square pixels) are taken by every program.
struct PlatformRules {
  bool terminalOption = false;  // --terminal is taken too
  // Without a choice: the window when standard input and output are no terminal and a display is
  // named, else the terminal. When false, the terminal.
  bool choosesItself = false;
};
// The game: --window[=square] or --terminal; without either, as it was started.
inline constexpr PlatformRules kGamePlatforms{.terminalOption = true, .choosesItself = true};
// The manual: --window[=square] alone (the game's window asks for it so); else the terminal.
inline constexpr PlatformRules kManualPlatforms{};

// The first argument, read under the rules; the rest of the command line is the program's own.
struct PlatformArgument {
  std::optional<PlatformKind> asked;  // nothing: the first argument chose nothing
  bool squarePixels = false;          // --window=square: the picture without the CRT's 4:3 shape
  std::vector<std::string> rest;      // the arguments after it (all of them without it)
};
PlatformArgument ReadPlatformArgument(const std::vector<std::string>& args,
                                      const PlatformRules& rules);

// The platform asked for, or else: the terminal when standard input and output are one, the window
// when they are not and a display is named, else the terminal (which then says why it cannot run).
PlatformKind ChoosePlatform(std::optional<PlatformKind> asked, bool inTerminal, bool displayNamed);

// Whether $DISPLAY or $WAYLAND_DISPLAY (as given, null when unset) names a display.
bool DisplayNamed(const char* display, const char* waylandDisplay);

// The choice a command line makes under a program's rules.
struct PlatformChoice {
  PlatformKind kind = PlatformKind::kTerminal;
  bool squarePixels = false;
  std::vector<std::string> rest;  // the arguments the program reads itself
};
// The whole choice: the first argument read under the rules; without a choice, the program's own
// (for the game, as ChoosePlatform says of this process's terminal and environment).
PlatformChoice ChoosePlatform(const std::vector<std::string>& args, const PlatformRules& rules);

// How the program has its platform.
struct PlatformOptions {
  std::string windowTitle;  // empty: the window's own ("Korvalen")
};

// Opens the chosen platform with the speaker it is to sound (none: silent). Throws Notice when
// this build has no platform of that kind, or when the platform cannot run here (no terminal, no
// display).
std::unique_ptr<Platform> OpenPlatform(const PlatformChoice& choice,
                                       const PlatformOptions& options = {},
                                       std::unique_ptr<Speaker> speaker = nullptr);

}  // namespace korvalen::console
