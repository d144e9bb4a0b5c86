// SPDX-License-Identifier: GPL-3.0-or-later
// The middle of a turn: the answers on their own, the question, the twenty-second countdown in
// which the player answers A to D, the score and the answer's sound.
#pragma once

#include "game/core/game_state.h"

namespace korvalen {

// The "OK ..." line with the spinner's value, the sound label, the turn's question loaded from the
// question file, its four answers, the round label and the question's record number.
void ShowAnswers(Game& game);
// Three clicks, each followed by 18 ticks: the answers stand alone for about three seconds.
void PreviewAnswers(Game& game);
// The three question lines, a beep and a pause of 12 ticks. The reveal shows the question this way
// too.
void ShowQuestion(Game& game);
// Twenty seconds of 19 ticks each. A correct answer adds spinValue less 5 points per second gone
// by; a wrong one or none adds nothing. Sets turnStartScore and leaves the screen without prompt
// line and bar. True when ESC ended it: score, turnStartScore and screen are then left as they
// were.
bool RunCountdown(Game& game);
// Clicks only: one 400 Hz beep and 18 ticks; on: a six-note fanfare; off: 18 silent ticks.
void PlayCorrectSound(Game& game);
// Built-in tune 1 when the sound is on; nothing otherwise.
void PlayWrongSound(Game& game);

}  // namespace korvalen
