// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/spinner.h"

#include <string>

#include "console/keys.h"
#include "game/core/sound_cues.h"

namespace korvalen {

namespace {
constexpr int kLabelColumn = 68;
constexpr int kHighlight = 112;  // black on light grey
constexpr int kNormal = 7;       // light grey on black
constexpr int kSlowSteps = 9;

int NextSlot(int slot) {
  return slot == 18 ? 1 : slot + 1;
}

void DrawSlot(Game& game, int slot, int colour) {
  game.console.WriteText(spinnerWheel[static_cast<size_t>(slot - 1)].label, slot + 3, kLabelColumn,
                         colour);
}
}  // namespace

bool RunSpinner(Game& game) {
  auto& con = game.console;
  con.MoveCursor(3, 20);
  con.SetColor(15, 0);
  con.PrintText("Hit any key to stop spinner.");
  int current = 1;
  int previous = 18;

  // Fast phase: one step about every two ticks, one look at the keyboard per step, never a wait.
  for (;;) {
    DrawSlot(game, current, kHighlight);
    DrawSlot(game, previous, kNormal);
    con.PauseTicks(1);
    Click(game);
    current = NextSlot(current);
    previous = NextSlot(previous);
    const std::string key = con.PollKey();
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] == console::key::kEsc) return true;
    break;  // any other key stops it, F1 and F2 included
  }

  con.WriteText(std::string(39, ' '), 3, 19, 0);
  for (int slot = 1; slot <= 18; ++slot) DrawSlot(game, slot, kNormal);

  // Slow phase: each step one tick longer than the one before; keys typed now wait in the buffer.
  for (int t = 1; t <= kSlowSteps; ++t) {
    Click(game);
    DrawSlot(game, current, kHighlight);
    DrawSlot(game, previous, kNormal);
    con.PauseTicks(t);
    current = NextSlot(current);
    previous = NextSlot(previous);
  }

  game.state.spinValue = spinnerWheel[static_cast<size_t>(previous - 1)].value;
  return false;
}

}  // namespace korvalen
