// SPDX-License-Identifier: GPL-3.0-or-later
// The 720x400 text picture scaled into a window's picture as FitPicture places it: every pixel
// enlarged by the whole factor, then the result scaled smoothly (bilinear) to the picture's place,
// black around it. Pure, and by rectangles: a change to a few text cells redraws only the window
// pixels they reach, so a blinking line costs its own few cells, not a frame.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platforms/vga/picture_fit.h"

namespace korvalen::console {

// A rectangle of pixels: columns [x, x + width), rows [y, y + height); empty when either is 0.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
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
  // The window pixels that the text pixels of `text` (a rectangle of the text picture) reach:
  // every one whose colour is taken from one of them.
  PixelRect Reach(PixelRect text) const;
  // Draws the window pixels that a rectangle of text pixels reaches; where it drew.
  PixelRect DrawRect(std::span<const uint32_t> text, PixelRect changed,
                     std::span<uint32_t> window) const;

 private:
  // Where a window column or row takes its colour from: two text pixels and the second's weight
  // out of 256.
  struct Tap {
    int first;
    int second;
    int weight;
  };
  // Window row y, columns [first, last) of the picture's place (black where it is outside).
  void DrawRow(std::span<const uint32_t> text, int y, int first, int last,
               std::span<uint32_t> window) const;
  // The first and one past the last of these taps that take from text pixels [low, high].
  static std::pair<int, int> Reached(const std::vector<Tap>& taps, int low, int high);

  int width_ = 0;
  int height_ = 0;
  PictureFit fit_{};
  std::vector<Tap> columns_;   // one for each column of the picture's place
  std::vector<Tap> rows_;      // one for each row of it
  bool sharpColumns_ = false;  // no column mixes two text pixels: a row is copied as it is
};

}  // namespace korvalen::console
