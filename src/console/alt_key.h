// SPDX-License-Identifier: GPL-3.0-or-later
// Alt with a character key, as the PC's keyboard gives it: minus the scan code of the key that
// types the character on a US keyboard. Both real platforms use it: the terminal for ESC and a
// character, the window for a key pressed with Alt.
#pragma once

#include "console/keys.h"

namespace korvalen::console {

// The PC code of an Alt+character, or 0 when the PC has none.
KeyCode AltKey(char32_t character);

}  // namespace korvalen::console
