// SPDX-License-Identifier: GPL-3.0-or-later
// How a PC cell looks on a terminal: its colour pair and attributes for each kind of colour
// support, and the ASCII stand-in of every code page 437 glyph for a terminal that cannot show
// Unicode. Pure: the renderer asks, curses draws.
#pragma once

#include <cstdint>
#include <vector>

namespace korvalen::console {

enum class ColourMode {
  kMonochrome,  // no colours (a monochrome terminal, NO_COLOR, or colours switched off): attributes
  kEight,       // 8 colours: the bright foregrounds shown bold
  kSixteen,     // the 16 ANSI colours
  k256,         // the VGA palette on the nearest xterm colours
};

// The terminal's colour number for a PC colour 0-15 (black, blue, green, cyan, red, magenta, brown,
// light grey, then their bright forms). In 8-colour mode only 0-7 have one; bright ones add bold.
int TerminalColour(int pcColour, ColourMode mode);

struct PairDefinition {
  int pair;
  int foreground;  // terminal colour numbers
  int background;
};

// The colour pairs to create at start. In 8-colour mode pair 0 (which curses keeps for itself) is
// the light grey on black that assume_default_colors(white, black) gives it.
std::vector<PairDefinition> ColourPairs(ColourMode mode);
// How many pairs a mode needs, pair 0 included.
int PairsNeeded(ColourMode mode);

struct CellLook {
  int pair = 0;
  bool bold = false;
  bool blink = false;  // the terminal's own blink
  bool reverse = false;
  bool hidden =
      false;  // drawn as a blank: an invisible monochrome cell, or software blink's off phase
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The look of an attribute (bits 0-3 foreground, 4-6 background, 7 blink). Where the terminal
// cannot blink, a blinking cell is shown, then blanked (blinkOff), in turn.
CellLook LookOf(uint8_t attribute, ColourMode mode, bool terminalBlinks, bool blinkOff);

// A printable ASCII character that stands for a code page 437 glyph: box lines as - | +, shades and
// blocks as # and the like, accented letters as their base letter.
char Cp437ToAscii(uint8_t byte);

}  // namespace korvalen::console
