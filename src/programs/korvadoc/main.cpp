// SPDX-License-Identifier: GPL-3.0-or-later
// korvadoc: the game's manual on the terminal, or in a window of its own with --window. Started
// from a help page with F1 (in the game folder, with --window from the game's window), or by
// hand: `korvadoc [--window] [MANUAL-FILE]`.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "console/console.h"
#include "console/printable_text.h"
#include "console/program_end.h"
#include "files/executable_dir.h"
#include "game/help/korvadoc.h"
#include "platforms/terminal/terminal_platform.h"
#ifdef KORVALEN_HAVE_WINDOW
#include "platforms/sdl_loader/sdl_loader.h"
#include "platforms/window/window_platform.h"
#endif

namespace {

std::filesystem::path CurrentDir() {
  std::error_code error;
  auto dir = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : dir;
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: korvadoc [--window[=square]] [MANUAL-FILE]\n"
               "Shows the Korvalen manual, in the terminal or with --window in a window of its\n"
               "own. Without a file it reads %s (or korvadoc.txt) from the current folder, or\n"
               "else from the folder korvadoc is in.\n"
               "Keys: Up, Down, PgUp, PgDn, Space, Home, End to move; Esc or Q to close.\n",
               korvalen::korvadoc::kManualFile);
}

}  // namespace

int main(int argc, char** argv) {
  namespace kd = korvalen::korvadoc;
  namespace con = korvalen::console;
  std::optional<std::filesystem::path> given;
  // --window first: the manual opens a window of its own, as the game's window asks (with
  // =square, square pixels as the game's have).
  const bool squarePixels = argc >= 2 && std::strcmp(argv[1], "--window=square") == 0;
  const bool window = squarePixels || (argc >= 2 && std::strcmp(argv[1], "--window") == 0);
  if (window) {
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("korvadoc %s\n", KORVALEN_VERSION);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    Usage(stderr);
    return 2;
  }
  if (argc == 2) given = argv[1];
  const auto candidates = kd::ManualCandidates(given, CurrentDir(), con::ExecutableDir());

  int status = 0;
  try {
    // The manual makes no sound: the platforms are given no speaker.
    std::unique_ptr<con::Platform> platform;
    if (window) {
#ifdef KORVALEN_HAVE_WINDOW
      con::WindowOptions options;
      options.title = "Korvalen manual";
      options.squarePixels = squarePixels;
      platform = con::OpenWindow(options, false);
#else
      throw con::Notice("this build has no window (it needs SDL2 and GNU Unifont).");
#endif
    } else {
      platform = con::MakeTerminalPlatform();
    }
    con::Console console(*platform);
    status = kd::RunKorvadoc(console, candidates);
  } catch (const con::Notice& notice) {
    std::fprintf(stderr, "korvadoc: %s\n", con::PrintableLines(notice.what()).c_str());
    return notice.status();
  } catch (const con::SignalExit& signal) {
    return 128 + signal.signal;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "korvadoc: %s\n", con::PrintableLines(error.what()).c_str());
    return 1;
  }
  // The terminal is back to normal here, so the message stays readable after the screen is gone.
  if (status != 0) {
    // The names of the folders looked in may hold escape sequences: shown, never sent.
    std::fprintf(stderr, "%s\n", con::PrintableLines(kd::MissingManualMessage(candidates)).c_str());
  }
  return status;
}
