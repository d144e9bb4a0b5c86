// SPDX-License-Identifier: GPL-3.0-or-later
// Text for a terminal that cannot act on the terminal: a folder or file name may hold escape
// sequences (one that sets the window's title, or clears the screen), and a message that names it
// must show them, not send them.
#pragma once

#include <string>
#include <string_view>

namespace korvalen::console {

// The text with every byte that a terminal could take for a control written as \xNN: the control
// codes 0-31 and 127, the C1 controls U+0080-U+009F, and every byte that is not part of valid
// UTF-8 (an 8-bit terminal reads 0x9B as a control). Printable UTF-8 stays as it is.
std::string PrintableText(std::string_view text);

// The same for a message of whole lines: its line feeds stay line feeds.
std::string PrintableLines(std::string_view text);

}  // namespace korvalen::console
