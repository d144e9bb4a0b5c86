// The game itself once the game screen is up: the sound prompt, the players, then games of ten
// rounds until the players leave.
#pragma once

#include "game/game_state.h"

namespace korvalen {

// Never returns: the program ends through the exit screen (console::ProgramExit) or another way out
// that the entry catches.
void PlayGame(Game& game);

}  // namespace korvalen
