// SPDX-License-Identifier: GPL-3.0-or-later
// Where the 720x400 text picture stands in a window of any size. The CRT showed it 4:3: the picture
// is first enlarged by the largest whole factor that fits (sharp, every pixel the same size), then
// scaled smoothly to the 4:3 shape and centred on black. With square pixels it keeps 720:400.
#pragma once

namespace korvalen::console {

struct PictureFit {
  int wholeFactor = 1;  // the sharp enlargement: a 720*f x 400*f picture
  int x = 0;            // the picture's place and size in the window, in pixels
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PictureFit&, const PictureFit&) = default;
};

PictureFit FitPicture(int windowWidth, int windowHeight, bool squarePixels);

}  // namespace korvalen::console
