// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/vga/picture_scaler.h"

#include <algorithm>
#include <cmath>

#include "platforms/vga/vga_text_mode.h"

namespace korvalen::console {

namespace {

// Scales the text picture into a window buffer by way of tables worked out beforehand. Resize
// notes, for each picture column and row, which two text pixels it blends and with what weight;
// drawing only reads those tables, so Resize must run first and again whenever the window size or
// shape changes. A full redraw goes through every window row, while a partial one first turns the
// changed text rectangle into the window pixels that depend on it. Both end in DrawRow.
constexpr uint32_t kBlack = 0xFF000000;

// The weight runs from 0 (all a) to 256 (all b). Two channels share one multiplication because
// each has eight free bits above it; the middle one is done apart so that products don't overlap.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  if (weight == 0 || a == b) return a;
  const uint32_t w = static_cast<uint32_t>(weight);
  const uint32_t rb = (((a & 0x00FF00FF) * (256 - w) + (b & 0x00FF00FF) * w) >> 8) & 0x00FF00FF;
  const uint32_t g = (((a & 0x0000FF00) * (256 - w) + (b & 0x0000FF00) * w) >> 8) & 0x0000FF00;
  return 0xFF000000 | rb | g;
}

}  // namespace

void PictureScaler::Resize(int windowWidth, int windowHeight, bool squarePixels) {
  width_ = std::max(windowWidth, 1);
  height_ = std::max(windowHeight, 1);
  fit_ = FitPicture(width_, height_, squarePixels);
  auto taps = [&](int out, int text) {
    const int enlarged = text * fit_.wholeFactor;
    std::vector<Tap> result(static_cast<size_t>(out));
    for (int i = 0; i < out; ++i) {
      // The centre of output pixel i, in the enlarged picture's pixels, less half a pixel: the
      // two enlarged pixels around it and how far it lies towards the second.
      const double at = (i + 0.5) * enlarged / out - 0.5;
      // With 400 text rows at factor 2 in a picture 1080 high, output row 2 lies at 1.35: enlarged
      // rows 1 and 2, hence text rows 0 and 1, with weight 90.
      const double low = std::floor(at);
      // Output row 0 of that example lies at -0.13, so its low is -1; clamping keeps both
      // neighbours inside the picture.
      const int a = std::clamp(static_cast<int>(low), 0, enlarged - 1);
      const int b = std::clamp(static_cast<int>(low) + 1, 0, enlarged - 1);
      int weight = static_cast<int>(std::lround((at - low) * 256));
      if (a == b) weight = 0;
      // Both enlarged pixels come from one text pixel: no mixing at all.
      const int ta = a / fit_.wholeFactor;
      const int tb = b / fit_.wholeFactor;
      result[static_cast<size_t>(i)] = {ta, tb, ta == tb ? 0 : std::min(weight, 256)};
    }
    return result;
  };
  columns_ = taps(fit_.width, kTextWidthPx);
  rows_ = taps(fit_.height, kTextHeightPx);
  sharpColumns_ =
      std::all_of(columns_.begin(), columns_.end(), [](const Tap& t) { return t.weight == 0; });
}

// y counts window rows, but first and last count columns from the picture's left edge, last
// excluded.
void PictureScaler::DrawRow(std::span<const uint32_t> text, int y, int first, int last,
                            std::span<uint32_t> window) const {
  uint32_t* out = &window[static_cast<size_t>(y) * static_cast<size_t>(width_)];
  const int py = y - fit_.y;
  if (py < 0 || py >= fit_.height) {
    std::fill(out, out + width_, kBlack);
    return;
  }
  // The side bars are painted only with a full-width row; a narrower redraw leaves them as they
  // are.
  if (first == 0 && last == fit_.width) {
    std::fill(out, out + fit_.x, kBlack);
    std::fill(out + fit_.x + fit_.width, out + width_, kBlack);
  }
  const Tap& row = rows_[static_cast<size_t>(py)];
  const uint32_t* upper = &text[static_cast<size_t>(row.first) * kTextWidthPx];
  const uint32_t* lower = &text[static_cast<size_t>(row.second) * kTextWidthPx];
  uint32_t* place = out + fit_.x;
  if (sharpColumns_ && row.weight == 0) {
    for (int x = first; x < last; ++x) place[x] = upper[columns_[static_cast<size_t>(x)].first];
    return;
  }
  for (int x = first; x < last; ++x) {
    const Tap& column = columns_[static_cast<size_t>(x)];
    const uint32_t top = Mix(upper[column.first], upper[column.second], column.weight);
    if (row.weight == 0) {
      place[x] = top;
      continue;
    }
    const uint32_t bottom = Mix(lower[column.first], lower[column.second], column.weight);
    place[x] = Mix(top, bottom, row.weight);
  }
}

void PictureScaler::DrawAll(std::span<const uint32_t> text, std::span<uint32_t> window) const {
  if (window.size() < static_cast<size_t>(width_) * static_cast<size_t>(height_)) return;
  for (int y = 0; y < height_; ++y) DrawRow(text, y, 0, fit_.width, window);
}

// Returns a half-open range of indexes, with both ends equal when no tap reaches low to high. In
// the 1080-row example, text row 1 gives {2, 6}, as rows 2 and 5 blend it with its neighbours.
std::pair<int, int> PictureScaler::Reached(const std::vector<Tap>& taps, int low, int high) {
  // The taps run left to right (top to bottom): those that reach the range are one run.
  const auto first = std::find_if(taps.begin(), taps.end(),
                                  [&](const Tap& t) { return t.second >= low && t.first <= high; });
  auto last = first;
  while (last != taps.end() && last->first <= high) ++last;
  return {static_cast<int>(first - taps.begin()), static_cast<int>(last - taps.begin())};
}

PixelRect PictureScaler::Reach(PixelRect text) const {
  if (text.empty()) return {};
  const auto [left, right] = Reached(columns_, text.x, text.x + text.width - 1);
  const auto [top, bottom] = Reached(rows_, text.y, text.y + text.height - 1);
  // In a picture much smaller than the text, taps step over some text pixels, so a change may
  // reach nothing.
  if (left >= right || top >= bottom) return {};
  return {fit_.x + left, fit_.y + top, right - left, bottom - top};
}

PixelRect PictureScaler::DrawRect(std::span<const uint32_t> text, PixelRect changed,
                                  std::span<uint32_t> window) const {
  if (window.size() < static_cast<size_t>(width_) * static_cast<size_t>(height_)) return {};
  const PixelRect reach = Reach(changed);
  for (int y = reach.y; y < reach.y + reach.height; ++y) {
    // Reach answers in window pixels, so the left margin is taken off again for DrawRow.
    DrawRow(text, y, reach.x - fit_.x, reach.x - fit_.x + reach.width, window);
  }
  return reach;
}

}  // namespace korvalen::console
