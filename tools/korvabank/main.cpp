// SPDX-License-Identifier: GPL-3.0-or-later
// korvabank: builds the game's question file from a text source, dumps one back, checks a source.
#include <iostream>
#include <string>
#include <vector>

#include "bank_source.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return korvalen::korvabank::Run(args, std::cout, std::cerr);
}
