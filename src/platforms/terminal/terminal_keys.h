// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal's special keys as the PC's codes: the one table of them, for KeyDecoder.
#pragma once

#include <unordered_map>

#include "console/keys.h"

namespace korvalen::console {

// The special keys curses returns, as PC codes. Function and cursor keys by their fixed curses
// codes; the modified keys through their terminfo names; and the sequences terminals commonly send
// that the terminal's entry leaves unbound, bound to codes of our own (so this binds them in
// curses too). Asked once curses has started on the terminal, whose entry it reads.
std::unordered_map<int, KeyCode> MakeKeyMap();

}  // namespace korvalen::console
