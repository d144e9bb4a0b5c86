// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/cell_style.h"

#include <array>
#include <string_view>

namespace korvalen::console {

namespace {
// The nearest colours of the xterm 256-colour palette to the VGA text palette, in PC order.
constexpr std::array<int, 16> kXterm256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                           240, 63, 83, 87, 203, 207, 227, 231};
// ANSI order is black, red, green, yellow, blue, magenta, cyan, white; the PC's is black, blue,
// green, cyan, red, magenta, brown, grey.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// 8-colour mode: pair = foreground * 8 + background in terminal colours, except that white on black
// is pair 0 and black on black takes white on black's number.
constexpr int kWhiteOnBlack = 7 * 8 + 0;
int EightColourPair(int fg, int bg) {
  const int pair = fg * 8 + bg;
  if (pair == kWhiteOnBlack) return 0;
  if (pair == 0) return kWhiteOnBlack;
  return pair;
}
}  // namespace

int TerminalColour(int pcColour, ColourMode mode) {
  pcColour &= 15;
  switch (mode) {
    case ColourMode::k256:
      return kXterm256[static_cast<size_t>(pcColour)];
    case ColourMode::kSixteen:
      return kAnsi[static_cast<size_t>(pcColour & 7)] + (pcColour & 8);
    case ColourMode::kEight:
      return kAnsi[static_cast<size_t>(pcColour & 7)];
    case ColourMode::kMonochrome:
      break;
  }
  return -1;
}

int PairsNeeded(ColourMode mode) {
  switch (mode) {
    case ColourMode::k256:
    case ColourMode::kSixteen:
      return 1 + 16 * 8;
    case ColourMode::kEight:
      return 64;
    case ColourMode::kMonochrome:
      break;
  }
  return 0;
}

std::vector<PairDefinition> ColourPairs(ColourMode mode) {
  std::vector<PairDefinition> pairs;
  if (mode == ColourMode::kEight) {
    for (int fg = 0; fg < 8; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        const int pair = EightColourPair(fg, bg);
        if (pair != 0) pairs.push_back({pair, fg, bg});
      }
    }
  } else if (mode != ColourMode::kMonochrome) {
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) {
        pairs.push_back({1 + fg * 8 + bg, TerminalColour(fg, mode), TerminalColour(bg, mode)});
      }
    }
  }
  return pairs;
}

CellLook LookOf(uint8_t attribute, ColourMode mode, bool terminalBlinks, bool blinkOff) {
  const int fg = attribute & 0x0F;
  const int bg = (attribute >> 4) & 0x07;
  const bool blinking = (attribute & 0x80) != 0;
  CellLook look;
  if (mode == ColourMode::kMonochrome) {
    // The monochrome adapter's reading of an attribute: black (or dark grey) text on black is not
    // seen, black text on a background is reversed, the intensity bit is bold.
    if ((attribute & 0x77) == 0) {
      look.hidden = true;
      return look;
    }
    look.reverse = (attribute & 0x07) == 0;
    look.bold = (fg & 8) != 0 && !look.reverse;
  } else {
    if (mode == ColourMode::kEight) {
      look.pair = EightColourPair(TerminalColour(fg, mode), TerminalColour(bg, mode));
      look.bold = (fg & 8) != 0;
    } else {
      look.pair = 1 + fg * 8 + bg;
    }
  }
  if (blinking) {
    if (terminalBlinks) {
      look.blink = true;
    } else if (blinkOff) {
      look.hidden = true;
    }
  }
  return look;
}

char Cp437ToAscii(uint8_t byte) {
  // 0x00-0x1F: the PC's symbols (smileys, suits, arrows, ...).
  constexpr std::string_view kLow = " oo****.oooMFdd*><|!PS_|^v><L-^v";
  // 0x80-0xFF: accented letters, then box lines, shades and blocks, then Greek and mathematical
  // signs.
  constexpr std::string_view kHigh =
      "CueaaaaceeeiiiAA"
      "EaAooouuyOUcLYPf"
      "aiounNao?--//!<>"
      ":%#|++++++|+++++"
      "++++-++++++++=++"
      "+++++++++++#####"
      "aBgpSsutFTOd8fen"
      "=+><()/=o..vn2# ";
  static_assert(kLow.size() == 32);
  static_assert(kHigh.size() == 128);
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return kHigh[byte - 0x80];
}

}  // namespace korvalen::console
