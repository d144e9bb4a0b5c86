// SPDX-License-Identifier: GPL-3.0-or-later
// The closing screen every regular way out of the program ends on.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/core/game_state.h"

namespace korvalen {

// The thanks and the maker's lines (one of them the folder the game played in), a wait of up to
// 60 ticks that a key cuts short, the cleared white-on-black screen; then the program ends with
// status 0 (throws console::ProgramExit).
[[noreturn]] void ShowExitScreen(Game& game);

// A folder as the closing screen names it, in code page 437: under the player's home (HOME) with
// ~ for the home, and at most `width` characters, the middle cut out as "..." when it is longer.
std::string ShownFolder(const std::filesystem::path& folder, std::string_view home, size_t width);

// The way out from a prompt before the first game: grey rows 1-20, rows 21-25 in lowerAttribute.
[[noreturn]] void LeaveGame(Game& game, int lowerAttribute);

}  // namespace korvalen
