// SPDX-License-Identifier: GPL-3.0-or-later
// korvalen: the game on the terminal. The terminal is opened only when a game is to be played, and
// everything the run has to tell is printed once the terminal is back to normal.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/printable_text.h"
#include "console/program_end.h"
#include "game/startup.h"

#ifdef KORVALEN_HAVE_TERMINAL
#include "console/terminal/terminal_platform.h"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto information = korvalen::InformationRequested(args)) {
    std::fputs(information->c_str(), stdout);
    return 0;
  }
#ifndef KORVALEN_HAVE_TERMINAL
  std::fputs("korvalen: this build has no terminal platform (it needs ncursesw and SDL2).\n",
             stderr);
  return korvalen::kStatusFailure;
#else
  korvalen::RunOutcome outcome;
  try {
    std::unique_ptr<korvalen::console::Platform> platform =
        korvalen::console::MakeTerminalPlatform();
    outcome = korvalen::RunKorvalen(*platform, args, ".");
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
#endif
}
