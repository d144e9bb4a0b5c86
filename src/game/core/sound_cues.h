// SPDX-License-Identifier: GPL-3.0-or-later
// The short sound cues and the F2 sound toggle that nearly every screen uses.
#pragma once

#include "game/core/game_state.h"

namespace korvalen {

// 400 Hz for 2 ticks when the sound is on or clicks only; nothing at all (not even a pause) when
// off.
void PromptBeep(Game& game);
// 200 Hz for 1 tick, or a silent 1-tick pause when the sound is off: steps last the same either
// way.
void Click(Game& game);
// On becomes off and off on, with the label following; clicks only changes nothing.
void ToggleSound(Game& game);
// "Sound ON " or "Sound OFF" at row 25, column 71, white on black.
void WriteSoundLabel(Game& game, bool on);

}  // namespace korvalen
