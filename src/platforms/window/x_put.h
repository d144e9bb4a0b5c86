// SPDX-License-Identifier: GPL-3.0-or-later
// The window's fast path on X11: a few cells' pixels sent to the X window as an image of their own,
// from the libX11 that SDL has loaded already. SDL hands its surface over in shared memory and
// waits for the X server's answer that it has taken it (a round trip, and a second wake-up);
// pixels sent with the request itself need no answer. Only where the window's visual takes the
// picture's pixels as they are.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platforms/vga/picture_scaler.h"

namespace korvalen::console {

class XPut {
 public:
  // The way to the window on the display SDL opened; nothing where SDL's libX11 lacks a function
  // this needs or the window's visual would take the pixels otherwise.
  static std::unique_ptr<XPut> Open(Display* display, Window window);

  // A rectangle of the window's pixels (0xAARRGGBB), `stride` pixels a row from its top left;
  // false when it could not be sent (SDL's own update is then needed).
  bool Send(const uint32_t* first, size_t stride, PixelRect rect) const;
  // Frees the drawing context, while the display is there to free it with.
  void Close();

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
  GC gc_ = nullptr;
  int depth_ = 0;
  decltype(&XInitImage) initImage_ = nullptr;
  decltype(&XPutImage) putImage_ = nullptr;
  decltype(&XFlush) flush_ = nullptr;
  decltype(&XFreeGC) freeGC_ = nullptr;
};

}  // namespace korvalen::console
