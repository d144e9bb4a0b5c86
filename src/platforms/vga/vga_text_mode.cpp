// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/vga/vga_text_mode.h"

#include <algorithm>

#include "platforms/vga/vga_font.h"

namespace korvalen::console {

// Turns a text screen's cells, a cursor and a pair of blink phases into pixels. PhasesAt gives the
// phases for a time and NextBlinkEdgeNs the moment they next change, so a caller knows when to
// draw again. RenderScreen is RenderCell over each index; nothing is kept between calls, so one
// cell can be redrawn alone.
BlinkPhases PhasesAt(int64_t ns) {
  const int64_t t = std::max<int64_t>(ns, 0);
  return {(t / kTextBlinkHalfNs) % 2 == 0, (t / kCursorBlinkHalfNs) % 2 == 0};
}

int64_t NextBlinkEdgeNs(int64_t ns, bool blinkingText, bool cursorVisible) {
  const int64_t t = std::max<int64_t>(ns, 0);
  int64_t next = kNoEdge;
  // The edge is strictly after ns: exactly on an edge, the division already counts the new half
  // period and the + 1 gives the following one.
  if (blinkingText) next = std::min(next, (t / kTextBlinkHalfNs + 1) * kTextBlinkHalfNs);
  if (cursorVisible) next = std::min(next, (t / kCursorBlinkHalfNs + 1) * kCursorBlinkHalfNs);
  return next;
}

bool HasBlinkingText(const ScreenImage& cells) {
  return std::any_of(cells.begin(), cells.end(),
                     [](const ScreenCell& cell) { return (cell.attribute & kBlinkBit) != 0; });
}

CursorRows CursorRowsOf(const CursorState& cursor) {
  // A cursor that starts in the top part of the cell is a block; otherwise an underline.
  const int cellLines = cursor.lastScanLine <= 7 ? 8 : 14;
  // With 8 lines, a start at 3 gives 6 < 8, a block; a start at 4 gives 8 < 8, which is false, an
  // underline.
  if (cursor.firstScanLine * 2 < cellLines) return {0, kCellHeightPx - 1};
  return {13, 14};
}

void RenderCell(const ScreenImage& cells, int index, const CursorState& cursor, BlinkPhases phases,
                std::span<uint32_t> pixels) {
  if (index < 0 || index >= kCellCount) return;
  if (pixels.size() < static_cast<size_t>(kTextWidthPx) * kTextHeightPx) return;
  const ScreenCell cell = cells[static_cast<size_t>(index)];
  // The mask drops the attribute's top bit, so backgrounds come from the first eight colours: 0x1E
  // is yellow (14) on blue (1).
  const uint32_t background = kVgaPalette[(cell.attribute >> 4) & 0x07];
  const bool hidden = (cell.attribute & kBlinkBit) != 0 && !phases.textShown;
  // The cursor's lines use this colour too, so they vanish with the glyph while a blinking cell is
  // hidden.
  const uint32_t foreground = hidden ? background : kVgaPalette[cell.attribute & 0x0F];
  const VgaGlyph& glyph = VgaGlyphs()[cell.character];
  const bool ninthRepeats = cell.character >= 0xC0 && cell.character <= 0xDF;

  const int row = index / kColumns;
  const int column = index % kColumns;
  // The cursor counts from 1, the index from 0: cell 85 is row 1, column 5 here and matches a
  // cursor at 2, 6.
  const bool cursorHere =
      cursor.visible && phases.cursorShown && cursor.row == row + 1 && cursor.column == column + 1;
  const CursorRows cursorRows = CursorRowsOf(cursor);
  for (int y = 0; y < kCellHeightPx; ++y) {
    const uint8_t bits = glyph[static_cast<size_t>(y)];
    const bool cursorLine = cursorHere && y >= cursorRows.first && y <= cursorRows.last;
    uint32_t* out = &pixels[static_cast<size_t>(row * kCellHeightPx + y) * kTextWidthPx +
                            static_cast<size_t>(column * kCellWidthPx)];
    for (int x = 0; x < 8; ++x) {
      out[x] = cursorLine || (bits & (0x80 >> x)) ? foreground : background;
    }
    out[8] = cursorLine || (ninthRepeats && (bits & 0x01)) ? foreground : background;
  }
}

void RenderScreen(const ScreenImage& cells, const CursorState& cursor, BlinkPhases phases,
                  std::span<uint32_t> pixels) {
  for (int index = 0; index < kCellCount; ++index) {
    RenderCell(cells, index, cursor, phases, pixels);
  }
}

}  // namespace korvalen::console
