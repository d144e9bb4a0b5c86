// SPDX-License-Identifier: GPL-3.0-or-later
// korvalen: the game, in the terminal or in a window of its own. The platform is opened only when a
// game is to be played, and everything the run has to tell is printed once it is closed again.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/printable_text.h"
#include "console/program_end.h"
#include "files/standard_streams.h"
#include "game/play/startup.h"
#include "platforms/choice/platform_choice.h"

#ifdef KORVALEN_HAVE_SDL_MODULE
#include "platforms/sdl_loader/sdl_loader.h"
#endif

int main(int argc, char** argv) {
  korvalen::console::OpenClosedStandardStreams();
  const korvalen::console::PlatformChoice choice = korvalen::console::ChoosePlatform(
      std::vector<std::string>(argv + 1, argv + argc), korvalen::console::kGamePlatforms);
  korvalen::RunOutcome outcome;
  try {
    // Opened only for a game: help and the version are printed without it.
    std::unique_ptr<korvalen::console::Platform> platform;
    outcome = korvalen::RunKorvalen(
        [&]() -> korvalen::console::Platform& {
          // The speaker on the sound card, from the SDL module: its audio starts with the first
          // sound. A game that starts with the sound on loads the module while the title waits
          // for a key, so the first sound finds it there; one with the sound off loads it only
          // if a sound comes after all (the sound switched on), and never maps SDL otherwise.
          std::unique_ptr<korvalen::console::Speaker> speaker;
#ifdef KORVALEN_HAVE_SDL_MODULE
          const bool soundAtStart =
              korvalen::ScanOptions(korvalen::CommandLineText(choice.rest)).soundMode !=
              korvalen::SoundMode::kOff;
          speaker = korvalen::console::MakeModuleSpeaker(soundAtStart);
#endif
          platform = korvalen::console::OpenPlatform(choice, {}, std::move(speaker));
          return *platform;
        },
        choice.rest, ".");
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
