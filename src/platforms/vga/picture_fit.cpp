// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/vga/picture_fit.h"

#include <algorithm>

#include "platforms/vga/vga_text_mode.h"

namespace korvalen::console {

// Gives the picture the window's full height or full width, whichever limits it, and derives the
// other side, the margins and the whole factor from that.
PictureFit FitPicture(int windowWidth, int windowHeight, bool squarePixels) {
  const int w = std::max(windowWidth, 1);
  const int h = std::max(windowHeight, 1);
  // The shape: 4:3, or the text mode's own 720:400.
  const long aspectW = squarePixels ? kTextWidthPx : 4;
  const long aspectH = squarePixels ? kTextHeightPx : 3;
  PictureFit fit;
  // Multiplying crosswise avoids rounding: 1920x1080 at 4:3 compares 5760 with 4320, so the height
  // limits and the picture is 1440x1080 at x 240, with factor 2.
  if (static_cast<long>(w) * aspectH > static_cast<long>(h) * aspectW) {
    fit.height = h;
    fit.width = static_cast<int>(h * aspectW / aspectH);
  } else {
    fit.width = w;
    fit.height = static_cast<int>(w * aspectH / aspectW);
  }
  fit.width = std::max(fit.width, 1);
  fit.height = std::max(fit.height, 1);
  fit.x = (w - fit.width) / 2;
  fit.y = (h - fit.height) / 2;
  fit.wholeFactor = std::max(1, std::min(fit.width / kTextWidthPx, fit.height / kTextHeightPx));
  return fit;
}

}  // namespace korvalen::console
