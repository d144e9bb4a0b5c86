// SPDX-License-Identifier: GPL-3.0-or-later
// korvabank: builds the game's question file from a text source, dumps one back, checks a source,
// and makes a game folder for a bank.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bank_source.h"
#include "console/printable_text.h"
#include "files/executable_dir.h"
#include "files/standard_streams.h"

namespace {

// The folders, relative to korvabank's own, where the game's pictures and manual lie: installed,
// then in the build.
std::vector<std::filesystem::path> GameFileFolders(const char* argv0) {
  namespace fs = std::filesystem;
  fs::path here = korvalen::console::ExecutableDir();
  if (here.empty()) {
    std::error_code ec;
    here = fs::absolute(argv0, ec).parent_path();
  }
  std::vector<fs::path> folders;
#ifdef KORVALEN_INSTALLED_GAME_FILES
  folders.push_back((here / KORVALEN_INSTALLED_GAME_FILES).lexically_normal());
#endif
#ifdef KORVALEN_BUILT_GAME_FILES
  folders.push_back((here / KORVALEN_BUILT_GAME_FILES).lexically_normal());
#endif
  return folders;
}

}  // namespace

int main(int argc, char** argv) {
  korvalen::console::OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The messages name files whose names may hold escape sequences: those are shown, never sent to
  // the terminal. What `dump` writes is the data itself and goes out as it is.
  const bool data = !args.empty() && args[0] == "dump";
  std::ostringstream out;
  std::ostringstream err;
  const int status =
      korvalen::korvabank::Run(args, data ? std::cout : out, err, GameFileFolders(argv[0]));
  std::cout << korvalen::console::PrintableLines(out.str());
  std::cerr << korvalen::console::PrintableLines(err.str());
  return status;
}
