// SPDX-License-Identifier: GPL-3.0-or-later
// TEXTIN: the one-line field editor the players type their names in. The field is drawn at the
// cursor, padded with blanks to its width; the player moves, types, inserts and deletes, and leaves
// with Enter, Esc or a key that moves to another field.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"

namespace korvalen::console {

// The console knows nothing of the game, so F1 (help) and F2 (the sound toggle) reach the game
// through these. An empty hook makes its key do nothing.
struct TextinHooks {
  std::function<void(int topic)> help;
  std::function<void()> toggleSound;
};

// How the field was left.
namespace textin_exit {
constexpr int kNext = 0;      // Enter, Tab, Down, past the last cell, End on a full field
constexpr int kPrevious = 1;  // Shift+Tab, Up, Left on the first cell
constexpr int kEscape = 2;    // Esc
}  // namespace textin_exit

// Edits text in a field of maxLength cells that starts at the cursor. numbersOnly non-zero takes
// the digits 0-9 only (any other character sounds a refusal, whatever the game's sound setting);
// capsOn non-zero turns a-z into capitals. colour is the attribute of the field's cells; F1 shows
// help topic helpTopic. On return text holds the edited text (its used length counts typed blanks),
// exitCode how the field was left, and the cursor is hidden where the editing left it.
// A text longer than the field returns at once, unchanged, with exitCode 0 and nothing drawn.
// Keys are waited for with NextKey: typed-ahead keys count, and no time is spent spinning.
void TEXTIN(Console& console, std::string& text, int maxLength, int numbersOnly, int capsOn,
            int& exitCode, int colour, int helpTopic, const TextinHooks& hooks);

}  // namespace korvalen::console
