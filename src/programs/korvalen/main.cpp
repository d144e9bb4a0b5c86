// SPDX-License-Identifier: GPL-3.0-or-later
// korvalen: the game, in the terminal or in a window of its own. The platform is opened only when a
// game is to be played, and everything the run has to tell is printed once it is closed again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/printable_text.h"
#include "console/program_end.h"
#include "game/play/startup.h"

#if defined(KORVALEN_HAVE_TERMINAL) || defined(KORVALEN_HAVE_WINDOW)
#include "platforms/sdl_loader/sdl_loader.h"
#endif
#ifdef KORVALEN_HAVE_TERMINAL
#include "platforms/terminal/terminal_platform.h"
#endif
#ifdef KORVALEN_HAVE_WINDOW
#include "platforms/window/window_platform.h"
#endif

namespace {

std::unique_ptr<korvalen::console::Platform> OpenPlatform(
    const korvalen::PlatformArgument& choice) {
  const korvalen::PlatformKind kind = korvalen::ChoosePlatform(
      choice.asked, isatty(STDIN_FILENO) && isatty(STDOUT_FILENO),
      korvalen::DisplayNamed(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
  if (kind == korvalen::PlatformKind::kWindow) {
#ifdef KORVALEN_HAVE_WINDOW
    korvalen::console::WindowOptions options;
    options.squarePixels = choice.squarePixels;
    // The window, and its speaker on the sound card, come from the SDL module.
    return korvalen::console::OpenWindow(options, true);
#else
    throw korvalen::console::Notice("this build has no window (it needs SDL2 and GNU Unifont).");
#endif
  }
#ifdef KORVALEN_HAVE_TERMINAL
  // The speaker from the SDL module, loaded while the title waits for a key when the game starts
  // with the sound on (the first sound finds it there), else with the first sound if any: a
  // game with the sound off never loads SDL.
  const bool soundAtStart =
      korvalen::ScanOptions(korvalen::CommandLineText(choice.rest)).soundMode !=
      korvalen::SoundMode::kOff;
  return korvalen::console::MakeTerminalPlatform(
      {}, korvalen::console::MakeModuleSpeaker(soundAtStart));
#else
  throw korvalen::console::Notice("this build has no terminal platform (it needs ncursesw).");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const korvalen::PlatformArgument choice =
      korvalen::ReadPlatformArgument(std::vector<std::string>(argv + 1, argv + argc));
  if (auto information = korvalen::InformationRequested(choice.rest)) {
    std::fputs(information->c_str(), stdout);
    return 0;
  }
  korvalen::RunOutcome outcome;
  try {
    std::unique_ptr<korvalen::console::Platform> platform = OpenPlatform(choice);
    outcome = korvalen::RunKorvalen(*platform, choice.rest, ".");
    // The platform goes here, and the terminal is back to normal before anything is printed.
  } catch (const korvalen::console::Notice& notice) {
    outcome.status = notice.status() != 0 ? notice.status() : korvalen::kStatusFailure;
    outcome.errors = std::string("korvalen: ") + notice.what() + "\n";
  } catch (const std::bad_alloc&) {
    outcome.status = korvalen::kStatusFailure;
    outcome.errors = "korvalen: Out of memory\n";
  } catch (const std::exception& e) {
    outcome.status = korvalen::kStatusFailure;
    outcome.errors = std::string("korvalen: ") + e.what() + "\n";
  }
  std::fputs(outcome.output.c_str(), stdout);
  std::fputs(korvalen::console::PrintableLines(outcome.errors).c_str(), stderr);
  return outcome.status;
}
