// SPDX-License-Identifier: GPL-3.0-or-later
// Direct cell operations on the 80x25 model.
#include <algorithm>

#include "console/console.h"

namespace korvalen::console {

// The index counts cells from 0, row by row, so the check below catches a write off either end of
// the screen, but not one past column 80, which lands in the next row.
void Console::PutCell(int index, uint8_t character, int colour) {
  if (index < 0 || index >= kCellCount)
    return;  // the game never writes outside; clip, never corrupt
  cells_[static_cast<size_t>(index)].character = character;
  // Only the low byte counts, so -1 keeps the attribute just as 255 does.
  if ((colour & 0xFF) != kKeepAttribute) {
    cells_[static_cast<size_t>(index)].attribute = static_cast<uint8_t>(colour & 0xFF);
  }
  Touch();
}

// The start must be on screen, but the text is not cut at the right edge: five characters from row
// 1, column 78 end in column 2 of row 2.
void Console::WriteText(std::string_view text, int row, int column, int colour) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  int index = CellIndex(row, column);
  for (char c : text) PutCell(index++, static_cast<uint8_t>(c), colour);
}

void Console::WriteAtCursor(std::string_view text, int colour) {
  WriteText(text, cursor_.row, cursor_.column, colour);
}

// Edges are inclusive. Clamping leaves a region wholly off screen with an empty loop.
void Console::FillRegion(int top, int left, int bottom, int right, int colour) {
  top = std::max(top, 1);
  left = std::max(left, 1);
  bottom = std::min(bottom, kRows);
  right = std::min(right, kColumns);
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) PutCell(CellIndex(row, column), ' ', colour);
  }
}

namespace {
struct FrameGlyphs {
  uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

FrameGlyphs GlyphsFor(int style) {
  switch (style & 0xFF) {
    case 1:
      return {196, 179, 218, 191, 192, 217};
    case 2:
      return {205, 186, 201, 187, 200, 188};
    case 3:
      return {205, 179, 213, 184, 212, 190};
    case 4:
      return {196, 186, 214, 183, 211, 189};
    default: {
      // A style other than 1-4 is itself the character for the whole frame: 42 draws it in
      // asterisks.
      const auto c = static_cast<uint8_t>(style & 0xFF);
      return {c, c, c, c, c, c};
    }
  }
}

bool OnScreen(int row, int column) {
  return row >= 1 && row <= kRows && column >= 1 && column <= kColumns;
}
}  // namespace

void Console::DrawFrame(int top, int left, int bottom, int right, int style, int colour) {
  const FrameGlyphs g = GlyphsFor(style);
  auto put = [&](int row, int column, uint8_t c) {
    // Column 81 of row 1 would give index 80, the first cell of row 2, which PutCell accepts.
    if (OnScreen(row, column)) PutCell(CellIndex(row, column), c, colour);
  };
  put(top, left, g.topLeft);
  for (int column = left + 1; column < right; ++column) put(top, column, g.horizontal);
  put(top, right, g.topRight);
  for (int row = top + 1; row < bottom; ++row) {
    put(row, left, g.vertical);
    put(row, right, g.vertical);
  }
  // Drawn last, so in a frame one row high these glyphs replace the top edge.
  put(bottom, left, g.bottomLeft);
  for (int column = left + 1; column < right; ++column) put(bottom, column, g.horizontal);
  put(bottom, right, g.bottomRight);
}

// Cells off the screen still use up a buffer slot, left untouched, so RestoreRegion with the same
// bounds finds each cell in its place.
void Console::SaveRegion(int top, int left, int bottom, int right,
                         std::span<ScreenCell> buffer) const {
  size_t i = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column, ++i) {
      if (i >= buffer.size()) return;
      if (OnScreen(row, column)) buffer[i] = cells_[static_cast<size_t>(CellIndex(row, column))];
    }
  }
}

// Copies whole cells without PutCell, so a saved attribute of 255 is put back as it was.
void Console::RestoreRegion(int top, int left, int bottom, int right,
                            std::span<const ScreenCell> buffer) {
  size_t i = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column, ++i) {
      if (i >= buffer.size()) return;
      if (OnScreen(row, column)) cells_[static_cast<size_t>(CellIndex(row, column))] = buffer[i];
    }
  }
  Touch();
}

int Console::DetectDisplay() {
  // 0 means not asked yet; the answer is kept for later calls.
  if (displayType_ == 0) {
    displayType_ = platform_.displayKind() == DisplayKind::kMonochrome ? 1 : 7;
  }
  return displayType_;
}

bool Console::IsMonochromeAdapter() {
  const int type = DetectDisplay();
  return type == 1 || type == 2;
}

// Drops the background and turns the text white, keeping blink and brightness: 0x1E becomes 0x0F,
// while 0x70 stays.
void ToMonochrome(std::span<ScreenCell> buffer, int cellCount) {
  // A negative count becomes 0 before the cast, which would otherwise make it huge.
  const size_t n = std::min(buffer.size(), static_cast<size_t>(std::max(cellCount, 0)));
  for (size_t i = 0; i < n; ++i) {
    uint8_t& a = buffer[i].attribute;
    // Black or dark grey text stays as it is, so reversed cells stay reversed.
    if ((a & 0x07) != 0) a = static_cast<uint8_t>((a & 0x8F) | 0x07);
  }
}

}  // namespace korvalen::console
