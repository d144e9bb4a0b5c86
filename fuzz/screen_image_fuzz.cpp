// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an image file (KORVALEN.SCR, KORVALEN.OPN): either the reader names what is wrong
// and leaves the image as it was, or it takes exactly the cells the header's length covers, and
// the image then goes on the screen and through the monochrome conversion like a shipped one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "console/console.h"
#include "files/files.h"
#include "platforms/virtual/virtual_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvalen::console;
  const std::span<const uint8_t> bytes(data, size);
  ScreenImage image;
  image.fill(ScreenCell{0xAA, 0x55});
  const std::string error = ReadScreenImageBytes(bytes, image);
  if (!error.empty()) {
    if (error.find("File") != 0) std::abort();
    for (const ScreenCell& cell : image) {
      if (cell != ScreenCell{0xAA, 0x55}) std::abort();
    }
    return 0;
  }
  if (size < 7) std::abort();
  const size_t length = std::min<size_t>(ReadLe16(data + 5), kCellCount * 2);
  for (size_t i = 0; i < kCellCount * 2; ++i) {
    const ScreenCell& cell = image[i / 2];
    const uint8_t got = i % 2 == 0 ? cell.character : cell.attribute;
    const uint8_t want = i < length ? data[7 + i] : (i % 2 == 0 ? 0xAA : 0x55);
    if (got != want) std::abort();
  }

  VirtualPlatform platform;
  Console console(platform);
  console.RestoreRegion(1, 1, kRows, kColumns, image);
  console.Present();
  if (platform.Screen() != image) std::abort();
  ToMonochrome(image, kCellCount);
  console.RestoreRegion(1, 1, kRows, kColumns, image);
  console.Present();
  if (platform.Screen() != image) std::abort();
  return 0;
}
