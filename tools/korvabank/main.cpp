// SPDX-License-Identifier: GPL-3.0-or-later
// korvabank: builds the game's question file from a text source, dumps one back, checks a source.
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "bank_source.h"
#include "console/printable_text.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The messages name files whose names may hold escape sequences: those are shown, never sent to
  // the terminal. What `dump` writes is the data itself and goes out as it is.
  const bool data = !args.empty() && args[0] == "dump";
  std::ostringstream out;
  std::ostringstream err;
  const int status = korvalen::korvabank::Run(args, data ? std::cout : out, err);
  std::cout << korvalen::console::PrintableLines(out.str());
  std::cerr << korvalen::console::PrintableLines(err.str());
  return status;
}
