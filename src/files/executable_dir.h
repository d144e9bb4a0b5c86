// SPDX-License-Identifier: GPL-3.0-or-later
// Where the running program lies: the game's programs find what came with them beside it.
#pragma once

#include <string>

namespace korvalen::console {

// The folder of the running executable (from /proc/self/exe), or "" when it cannot be told.
std::string ExecutableDir();

}  // namespace korvalen::console
