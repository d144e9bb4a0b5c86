// SPDX-License-Identifier: GPL-3.0-or-later
// Key codes as the PC keyboard gives them: a character code 1-255 (code page 437), or minus the
// scan code of a key that has no character.
#pragma once

#include <cstdint>

namespace korvalen::console {

using KeyCode = int16_t;

namespace key {
constexpr KeyCode kBackspace = 8;
constexpr KeyCode kTab = 9;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kEsc = 27;
constexpr KeyCode kShiftTab = -15;
constexpr KeyCode kAltR = -19;
constexpr KeyCode kAltC = -46;
constexpr KeyCode kAltN = -49;
constexpr KeyCode kF1 = -59;
constexpr KeyCode kF2 = -60;
constexpr KeyCode kF3 = -61;
constexpr KeyCode kF4 = -62;
constexpr KeyCode kF5 = -63;
constexpr KeyCode kF6 = -64;
constexpr KeyCode kF7 = -65;
constexpr KeyCode kF8 = -66;
constexpr KeyCode kF9 = -67;
constexpr KeyCode kF10 = -68;
constexpr KeyCode kHome = -71;
constexpr KeyCode kUp = -72;
constexpr KeyCode kPgUp = -73;
constexpr KeyCode kLeft = -75;
constexpr KeyCode kRight = -77;
constexpr KeyCode kEnd = -79;
constexpr KeyCode kDown = -80;
constexpr KeyCode kPgDn = -81;
constexpr KeyCode kIns = -82;
constexpr KeyCode kDel = -83;
constexpr KeyCode kCtrlLeft = -115;
constexpr KeyCode kCtrlRight = -116;
constexpr KeyCode kCtrlEnd = -117;

// Alt+letter: the PC scan code of the letter's key (Alt+A is -30, Alt+Z -44); 0 for a non-letter.
constexpr KeyCode AltLetter(char letter) {
  constexpr int8_t kScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return static_cast<KeyCode>(-kScan[letter - 'A']);
}
}  // namespace key

}  // namespace korvalen::console
