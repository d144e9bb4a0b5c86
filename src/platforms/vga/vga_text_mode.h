// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's VGA text mode as pixels: 80x25 cells of 9x16 pixels (720x400), the 16 colours of the
// VGA's default palette, the ninth pixel column the VGA adds to every glyph, blinking text and the
// blinking cursor at the VGA's rates. Pure functions over a pixel buffer; nothing here knows SDL.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/screen_image.h"

namespace korvalen::console {

constexpr int kCellWidthPx = 9;  // eight glyph columns and the VGA's ninth
constexpr int kCellHeightPx = 16;
constexpr int kTextWidthPx = kColumns * kCellWidthPx;  // 720
constexpr int kTextHeightPx = kRows * kCellHeightPx;   // 400

// The VGA's default text palette as 0xAARRGGBB (opaque): black, blue, green, cyan, red, magenta,
// brown, light grey, then their bright forms. Brown is the one colour whose green is halved.
constexpr std::array<uint32_t, 16> kVgaPalette = {
    0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA,
    0xFF555555, 0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0xFFFFFFFF};

struct BlinkPhases {
  bool textShown = true;    // blinking cells show their foreground
  bool cursorShown = true;  // the cursor's lines are drawn
  friend bool operator==(const BlinkPhases&, const BlinkPhases&) = default;
};

// The phases at a time of the platform's clock (both start shown at 0), at the PC's rates
// (console/screen_image.h).
BlinkPhases PhasesAt(int64_t ns);

// When the picture next changes by itself: the next edge of whichever blink is on the screen (text
// with its blink bit, a visible cursor); kNoEdge when nothing blinks. (A platform's wait plans
// the same edges with platforms/clock/wait_planner.h.)
constexpr int64_t kNoEdge = INT64_MAX;
int64_t NextBlinkEdgeNs(int64_t ns, bool blinkingText, bool cursorVisible);

// Whether any cell of the screen has its blink bit set.
bool HasBlinkingText(const ScreenImage& cells);

// The pixel rows (0-15) the cursor covers. The game sets its shape as scan lines of the colour
// adapter's 8-line cell (underline 6-7, block 0-7) or the monochrome adapter's 14-line cell (12-13,
// 0-13); the VGA shows an underline as rows 13-14 of its 16, and a block as the whole cell.
struct CursorRows {
  int first = 13;
  int last = 14;
  friend bool operator==(const CursorRows&, const CursorRows&) = default;
};
CursorRows CursorRowsOf(const CursorState& cursor);

// Draws one cell, or the whole screen, into a 720x400 buffer of 0xAARRGGBB pixels, row by row.
// Glyphs 0xC0-0xDF (the line-drawing characters that join to the right) repeat their eighth column
// in the ninth, as the VGA did; every other glyph has a background ninth column.
void RenderCell(const ScreenImage& cells, int index, const CursorState& cursor, BlinkPhases phases,
                std::span<uint32_t> pixels);
void RenderScreen(const ScreenImage& cells, const CursorState& cursor, BlinkPhases phases,
                  std::span<uint32_t> pixels);

}  // namespace korvalen::console
