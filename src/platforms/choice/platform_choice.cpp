// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/choice/platform_choice.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "console/program_end.h"

#ifdef KORVALEN_HAVE_TERMINAL
#include "platforms/terminal/terminal_platform.h"
#endif
#ifdef KORVALEN_HAVE_WINDOW
#include "platforms/sdl_loader/sdl_loader.h"
#endif

namespace korvalen::console {

// Turns a command line into an open platform in two steps. ChoosePlatform reads the first argument
// and, where the rules let the program choose, falls back on the state of the terminal and the
// display; OpenPlatform then builds what was chosen. Which platforms can be built is fixed at
// compile time, so a valid choice may still end in a Notice.
PlatformArgument ReadPlatformArgument(const std::vector<std::string>& args,
                                      const PlatformRules& rules) {
  PlatformArgument out;
  out.rest = args;
  if (args.empty()) return out;
  const std::string& first = args.front();
  if (rules.terminalOption && first == "--terminal") {
    out.asked = PlatformKind::kTerminal;
  } else if (first == "--window" || first == "--window=square") {
    out.asked = PlatformKind::kWindow;
    out.squarePixels = first == "--window=square";
  } else {
    // Anything else stays in rest for the program to read itself; --terminal ends here too when
    // the rules do not take it.
    return out;
  }
  out.rest.erase(out.rest.begin());
  return out;
}

PlatformKind ChoosePlatform(std::optional<PlatformKind> asked, bool inTerminal, bool displayNamed) {
  if (asked) return *asked;
  // With input from a pipe and a display named this gives the window; with neither terminal nor
  // display, the terminal.
  return !inTerminal && displayNamed ? PlatformKind::kWindow : PlatformKind::kTerminal;
}

bool DisplayNamed(const char* display, const char* waylandDisplay) {
  // A variable that is set but empty counts as unset.
  return (display != nullptr && display[0] != '\0') ||
         (waylandDisplay != nullptr && waylandDisplay[0] != '\0');
}

PlatformChoice ChoosePlatform(const std::vector<std::string>& args, const PlatformRules& rules) {
  PlatformArgument argument = ReadPlatformArgument(args, rules);
  PlatformChoice choice;
  if (rules.choosesItself) {
    // Both ends must be terminals: with output sent to a pipe, a named display is enough for the
    // window.
    choice.kind =
        ChoosePlatform(argument.asked, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO),
                       DisplayNamed(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
  } else {
    choice.kind = argument.asked.value_or(PlatformKind::kTerminal);
  }
  choice.squarePixels = argument.squarePixels;
  choice.rest = std::move(argument.rest);
  return choice;
}

std::unique_ptr<Platform> OpenPlatform(const PlatformChoice& choice, const PlatformOptions& options,
                                       std::unique_ptr<Speaker> speaker) {
  if (choice.kind == PlatformKind::kWindow) {
#ifdef KORVALEN_HAVE_WINDOW
    // The window lives in the SDL module, loaded now.
    WindowRequest window;
    window.squarePixels = choice.squarePixels;
    window.title = options.windowTitle;
    return OpenWindow(window, std::move(speaker));
#else
    throw Notice("this build has no window (it needs SDL2 and GNU Unifont).");
#endif
  }
#ifdef KORVALEN_HAVE_TERMINAL
  return MakeTerminalPlatform({}, std::move(speaker));
#else
  throw Notice("this build has no terminal platform (it needs ncursesw).");
#endif
}

}  // namespace korvalen::console
