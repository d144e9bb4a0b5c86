// SPDX-License-Identifier: GPL-3.0-or-later
// Text broken into lines for a terminal's own messages (one too small for the game says so).
#pragma once

#include <string>
#include <vector>

namespace korvalen::console {

// The words of text (separated by blanks) in lines of at most width characters: two blanks after
// a full stop, one between other words; a word longer than a line is broken across lines.
std::vector<std::string> Wrap(const std::string& text, int width);

}  // namespace korvalen::console
