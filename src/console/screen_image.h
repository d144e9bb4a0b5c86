// SPDX-License-Identifier: GPL-3.0-or-later
// The 80x25 cell model of the PC text screen: a character byte (code page 437) and an attribute
// byte.
#pragma once

#include <array>
#include <cstdint>

namespace korvalen::console {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kCellCount = kRows * kColumns;

struct ScreenCell {
  uint8_t character = 0;
  uint8_t attribute = 0;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// A whole screen, row by row; 4000 bytes in the image files. Starts as zero bytes.
using ScreenImage = std::array<ScreenCell, kCellCount>;

// Attribute: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr uint8_t kBlinkBit = 0x80;

// The PC's blink rates, which every platform keeps: the VGA counts 70 frames a second, blinking
// text changes every 16 of them (about twice a second) and the cursor every 8.
constexpr int64_t kTextBlinkHalfNs = 16 * 1'000'000'000LL / 70;   // 228.6 ms shown, as long hidden
constexpr int64_t kCursorBlinkHalfNs = 8 * 1'000'000'000LL / 70;  // 114.3 ms on, as long off
constexpr int kKeepAttribute = 255;  // with this colour, cell writes change characters only

constexpr int CellIndex(int row, int column) {
  return (row - 1) * kColumns + (column - 1);
}

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;
  int firstScanLine = 6;  // underline on a colour adapter's 8-line cell
  int lastScanLine = 7;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

}  // namespace korvalen::console
