// SPDX-License-Identifier: GPL-3.0-or-later
// The game loop: the sound prompt, the players and their names, and games of ten rounds in which
// every player takes one turn per round.
#pragma once

#include "game/core/game_state.h"

namespace korvalen {

// The sound prompt; skipped when an option set the sound mode.
void AskSound(Game& game);
// The number of players and their names; skipped when P: preset a name.
void EnterPlayers(Game& game);
// Plays games with the same roster until the players leave; never returns (the program ends
// through the exit screen).
[[noreturn]] void RunGame(Game& game);
// What start-up hands over to: AskSound, EnterPlayers, RunGame.
[[noreturn]] void PlayGame(Game& game);

}  // namespace korvalen
