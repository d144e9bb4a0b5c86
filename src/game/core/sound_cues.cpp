// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/core/sound_cues.h"

namespace korvalen {

// Sounds the two short cues and switches and labels the sound mode they depend on; both cues test
// only for off, so clicks-only mode sounds them as well.
void PromptBeep(Game& game) {
  if (game.state.soundMode != SoundMode::kOff) game.console.Tone(400, 2);
}

void Click(Game& game) {
  if (game.state.soundMode != SoundMode::kOff) {
    game.console.Tone(200, 1);
  } else {
    game.console.PauseTicks(1);
  }
}

void WriteSoundLabel(Game& game, bool on) {
  // Both texts are nine characters wide, so either one fully covers the other.
  game.console.WriteText(on ? "Sound ON " : "Sound OFF", 25, 71, 15);
}

void ToggleSound(Game& game) {
  if (game.state.soundMode == SoundMode::kOff) {
    game.state.soundMode = SoundMode::kOn;
    WriteSoundLabel(game, true);
  } else if (game.state.soundMode == SoundMode::kOn) {
    game.state.soundMode = SoundMode::kOff;
    WriteSoundLabel(game, false);
  }
}

}  // namespace korvalen
