// SPDX-License-Identifier: GPL-3.0-or-later
// korvadoc: the game's manual on the terminal. Started from a help page with F1 (with no
// arguments, in the game folder), or by hand: `korvadoc [MANUAL-FILE]`.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "console/console.h"
#include "console/printable_text.h"
#include "console/program_end.h"
#include "console/terminal/terminal_platform.h"
#include "help/korvadoc.h"

namespace {

std::filesystem::path ProgramDir() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path CurrentDir() {
  std::error_code error;
  auto dir = std::filesystem::current_path(error);
  return error ? std::filesystem::path(".") : dir;
}

void Usage(std::FILE* to) {
  std::fprintf(to,
               "Usage: korvadoc [MANUAL-FILE]\n"
               "Shows the Korvalen manual. Without a file it reads %s (or korvadoc.txt) from the\n"
               "current folder, or else from the folder korvadoc is in.\n"
               "Keys: Up, Down, PgUp, PgDn, Space, Home, End to move; Esc or Q to close.\n",
               korvalen::korvadoc::kManualFile);
}

}  // namespace

int main(int argc, char** argv) {
  namespace kd = korvalen::korvadoc;
  namespace con = korvalen::console;
  std::optional<std::filesystem::path> given;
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
  const auto candidates = kd::ManualCandidates(given, CurrentDir(), ProgramDir());

  int status = 0;
  try {
    // The manual makes no sound: no audio device is opened.
    con::TerminalOptions options;
    options.sound = false;
    const auto platform = con::MakeTerminalPlatform(options);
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
