// SPDX-License-Identifier: GPL-3.0-or-later
// The 720x400 text picture scaled into a window's picture as FitPicture places it: every pixel
// enlarged by the whole factor, then the result scaled smoothly (bilinear) to the picture's place,
// black around it. Pure, and by rows: a change to a few text rows redraws only the window rows
// they reach, so a blinking line costs a band, not a frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/window/picture_fit.h"

namespace korvalen::console {

// The window rows [first, first + count) that a drawing touched; count 0 when none.
struct RowBand {
  int first = 0;
  int count = 0;
};

class PictureScaler {
 public:
  // For a window of this size; the window's picture is windowWidth x windowHeight pixels,
  // 0xAARRGGBB, row by row.
  void Resize(int windowWidth, int windowHeight, bool squarePixels);
  int width() const { return width_; }
  int height() const { return height_; }
  const PictureFit& fit() const { return fit_; }

  // Draws the whole window's picture from the text picture (kTextWidthPx x kTextHeightPx).
  void DrawAll(std::span<const uint32_t> text, std::span<uint32_t> window) const;
  // Draws the window rows that text pixel rows firstY to lastY (included) reach.
  RowBand DrawRows(std::span<const uint32_t> text, int firstY, int lastY,
                   std::span<uint32_t> window) const;

 private:
  // Where a window column or row takes its colour from: two text pixels and the second's weight
  // out of 256.
  struct Tap {
    int first;
    int second;
    int weight;
  };
  void DrawRow(std::span<const uint32_t> text, int y, std::span<uint32_t> window) const;

  int width_ = 0;
  int height_ = 0;
  PictureFit fit_{};
  std::vector<Tap> columns_;   // one for each column of the picture's place
  std::vector<Tap> rows_;      // one for each row of it
  bool sharpColumns_ = false;  // no column mixes two text pixels: a row is copied as it is
};

}  // namespace korvalen::console
