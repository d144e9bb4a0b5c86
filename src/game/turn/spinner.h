// SPDX-License-Identifier: GPL-3.0-or-later
// The spinner that sets what a turn's question is worth.
#pragma once

#include <array>
#include <cstdint>

#include "game/core/game_state.h"

namespace korvalen {

// One position of the wheel: its label as shown (4 cells, right-aligned) and its points.
struct SpinnerSlot {
  const char* label;
  int16_t value;
};

// Slots 1-18 are entries 0-17; slot n is shown at row n + 3, column 68.
inline constexpr std::array<SpinnerSlot, 18> spinnerWheel = {{
    {" 100", 100},
    {" 250", 250},
    {" 100", 100},
    {" 500", 500},
    {" 100", 100},
    {" 750", 750},
    {" 250", 250},
    {" 100", 100},
    {"1000", 1000},
    {" 100", 100},
    {" 500", 500},
    {" 100", 100},
    {" 250", 250},
    {" 100", 100},
    {" 750", 750},
    {" 100", 100},
    {" 500", 500},
    {" 250", 250},
}};

// Cycles the highlight down the wheel until a key comes, then slows down over nine more steps and
// sets state.spinValue to the slot it stops on. True when ESC ended it: the game is to end, the
// screen and spinValue are left as they were. Leaves the print colour white on black.
bool RunSpinner(Game& game);

}  // namespace korvalen
