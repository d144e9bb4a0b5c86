// SPDX-License-Identifier: GPL-3.0-or-later
// A character that arrives as typed text (not as a key), as the PC's code for it. Code page 437
// gives glyphs to the control codes too (0x0D is a note, 0x1B an arrow): such a glyph typed is
// dropped, so a character that came as text is never taken for Enter, Esc or another control key.
#pragma once

#include "console/keys.h"

namespace korvalen::console {

// The code page 437 byte of a typed character; 0 (no key) when it has none or when it is 1-31.
KeyCode TypedKey(char32_t character);

}  // namespace korvalen::console
