// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/typed_key.h"

#include "console/cp437.h"

namespace korvalen::console {

// Looks the character up in code page 437, so é gives 130, never a negative extended key code.
KeyCode TypedKey(char32_t character) {
  const auto byte = UnicodeToCp437(character);
  if (!byte || *byte < 0x20) return 0;
  return static_cast<KeyCode>(*byte);
}

}  // namespace korvalen::console
