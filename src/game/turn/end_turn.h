// SPDX-License-Identifier: GPL-3.0-or-later
// The close of a turn: the new score counted up on the score row, the offer to reveal the correct
// answer after a turn without points, and the screen the next turn starts from.
#pragma once

#include "game/core/game_state.h"

namespace korvalen {

// Puts the row-24 bar back, counts the current player's score up from turnStartScore, clears the
// answers and the question, offers the reveal when the score did not change (F5 reveals, F2 toggles
// the sound, any other key goes on) and saves the screen into savedGameScreen. With newGame set it
// only blanks the previous game's score row and round label, and clears the flag.
void EndTurn(Game& game);
// The question again with the correct answer under it until a key is pressed (F2 toggles the
// sound); then the screen is put back as it was.
void RevealAnswer(Game& game);

}  // namespace korvalen
