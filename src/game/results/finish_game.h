// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a game: the winner, the play-again and exit questions, the high-score table and the
// saving of the question position.
#pragma once

#include "game/core/game_state.h"

namespace korvalen {

// Names the winner and asks whether to play again and, if not, whether to leave. Returns when a
// further game is to be played with the same players (newGame set, the position saved, the order
// reshuffled when too few questions are left); when the players leave it ends through the exit
// screen (throws console::ProgramExit). The scores of the finished game are recorded on every way
// out when any of them is above 0.
void FinishGame(Game& game);

}  // namespace korvalen
