// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/window/x_put.h"

#include <dlfcn.h>

#include <type_traits>

namespace korvalen::console {

std::unique_ptr<XPut> XPut::Open(Display* display, Window window) {
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so without it Open
  // gives up and loads nothing.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return nullptr;
  auto put = std::make_unique<XPut>();
  // Casts each symbol to the type of the pointer it fills. A missing one gives false, which stops
  // the && chain below and leaves the later pointers null.
  auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(x11, name));
    return function != nullptr;
  };
  decltype(&XGetWindowAttributes) attributesOf = nullptr;
  decltype(&XCreateGC) createGC = nullptr;
  const bool found = find(attributesOf, "XGetWindowAttributes") && find(createGC, "XCreateGC") &&
                     find(put->initImage_, "XInitImage") && find(put->putImage_, "XPutImage") &&
                     find(put->flush_, "XFlush") && find(put->freeGC_, "XFreeGC");
  // The handle only counted the library once more; SDL keeps it loaded.
  dlclose(x11);
  XWindowAttributes attributes{};
  // found is tested first because attributesOf may still be null.
  if (!found || attributesOf(display, window, &attributes) == 0) return nullptr;
  const Visual* visual = attributes.visual;
  // The same bits as SDL's own surface sends (a TrueColor or DirectColor visual alike).
  if (visual == nullptr || visual->red_mask != 0xFF0000 || visual->green_mask != 0x00FF00 ||
      visual->blue_mask != 0x0000FF || (attributes.depth != 24 && attributes.depth != 32)) {
    return nullptr;
  }
  put->display_ = display;
  put->window_ = window;
  put->depth_ = attributes.depth;
  // Made last, so no earlier return has a context to free.
  put->gc_ = createGC(display, window, 0, nullptr);
  if (put->gc_ == nullptr) return nullptr;
  return put;
}

// The image borrows the caller's pixels without copying them first, and XPutImage only reads them,
// hence the const_cast.
bool XPut::Send(const uint32_t* first, size_t stride, PixelRect rect) const {
  XImage image{};
  image.width = rect.width;
  image.height = rect.height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(first));
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth_;
  // Counted from the stride, not the rectangle's width: a stride of 640 gives 2560 bytes, so each
  // row starts right below the last.
  image.bytes_per_line = static_cast<int>(stride * sizeof(uint32_t));
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  // XInitImage checks the fields and sets the image's function pointers from them, so it must
  // follow the assignments above.
  if (initImage_(&image) == 0) return false;
  putImage_(display_, window_, gc_, &image, 0, 0, rect.x, rect.y, static_cast<unsigned>(rect.width),
            static_cast<unsigned>(rect.height));
  // XPutImage may leave the request in Xlib's buffer; XFlush sends it without waiting for an
  // answer, so true doesn't mean the server has drawn it.
  flush_(display_);
  return true;
}

// Clearing gc_ makes a second call do nothing; Send must not follow, as it needs the context.
void XPut::Close() {
  if (gc_ != nullptr) freeGC_(display_, gc_);
  gc_ = nullptr;
}

}  // namespace korvalen::console
