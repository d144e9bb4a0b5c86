// SPDX-License-Identifier: GPL-3.0-or-later
// korvadoc: the game's manual on the terminal, or in a window of its own with --window. Started
// from a help page with F1 (in the game folder, with --window from the game's window), or by
// hand: `korvadoc [--window] [MANUAL-FILE]`.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/printable_text.h"
#include "console/program_end.h"
#include "files/executable_dir.h"
#include "files/standard_streams.h"
#include "game/help/korvadoc.h"
#include "platforms/choice/platform_choice.h"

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
  korvalen::console::OpenClosedStandardStreams();
  namespace kd = korvalen::korvadoc;
  namespace con = korvalen::console;
  std::optional<std::filesystem::path> given;
  // --window first: the manual opens a window of its own, as the game's window asks (with
  // =square, square pixels as the game's have).
  const con::PlatformChoice choice =
      con::ChoosePlatform(std::vector<std::string>(argv + 1, argv + argc), con::kManualPlatforms);
  const std::vector<std::string>& args = choice.rest;
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Usage(stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("korvadoc %s\n", KORVALEN_VERSION);
    return 0;
  }
  if (args.size() > 1 || (args.size() == 1 && args[0].starts_with('-'))) {
    Usage(stderr);
    return 2;
  }
  if (args.size() == 1) given = args[0];
  const auto candidates = kd::ManualCandidates(given, CurrentDir(), con::ExecutableDir());

  int status = 0;
  try {
    // The manual makes no sound: the platform is given no speaker.
    con::PlatformOptions options;
    options.windowTitle = "Korvalen manual";
    const std::unique_ptr<con::Platform> platform = con::OpenPlatform(choice, options);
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
