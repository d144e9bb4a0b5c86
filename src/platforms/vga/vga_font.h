// SPDX-License-Identifier: GPL-3.0-or-later
// The 8x16 glyphs of code page 437 as the window's text mode draws them: 16 rows a glyph, one byte
// a row, the leftmost pixel in the top bit. The table is generated at build time from the font the
// system ships.
#pragma once

#include <array>
#include <cstdint>

namespace korvalen::console {

using VgaGlyph = std::array<uint8_t, 16>;
using VgaFont = std::array<VgaGlyph, 256>;

const VgaFont& VgaGlyphs();

}  // namespace korvalen::console
