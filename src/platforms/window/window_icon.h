// SPDX-License-Identifier: GPL-3.0-or-later
// The game's icon for its window: the shipped drawing's 64x64 rendering (dist/icons/), built into
// the program at build time (make_window_icon), so the window needs no file to show it.
#pragma once

#include <cstdint>

namespace korvalen::console {

struct IconPixels {
  int width;
  int height;
  const uint32_t* argb;  // 0xAARRGGBB, row by row, width x height of them
};

IconPixels WindowIcon();

}  // namespace korvalen::console
