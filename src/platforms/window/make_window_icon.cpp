// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: the window's icon, from the shipped drawing's rendering (dist/icons/, a PNG of
// 8-bit RGBA, not interlaced, as those are), written as a C++ table of 0xAARRGGBB pixels. SDL takes
// an icon only as pixels, and reads no PNG itself.
//
//   make_window_icon ICON.png OUT.cpp
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t ReadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

int Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left);
  const int toUp = std::abs(p - up);
  const int toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return left;
  return toUp <= toUpLeft ? up : upLeft;
}

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> argb;
};

// The PNG's pixels; an empty string, or what is wrong with the file.
std::string Decode(const std::vector<uint8_t>& file, Image& image) {
  constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < kSignature.size() ||
      !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
    return "it is no PNG";
  }
  std::vector<uint8_t> compressed;
  bool header = false;
  size_t at = kSignature.size();
  for (;;) {
    if (file.size() - at < 12) return "it ends inside a chunk";
    const uint32_t length = ReadBe32(&file[at]);
    if (file.size() - at - 12 < length) return "it ends inside a chunk";
    const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
    const uint8_t* data = &file[at + 8];
    const uInt crcLength = static_cast<uInt>(length + 4);
    if (crc32(0, &file[at + 4], crcLength) != ReadBe32(data + length)) {
      return "the " + type + " chunk's checksum is wrong";
    }
    if (type == "IHDR") {
      if (length != 13) return "its header is not 13 bytes";
      image.width = ReadBe32(data);
      image.height = ReadBe32(data + 4);
      // 8 bits a channel, RGBA, the one compression and filter method, not interlaced.
      if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
        return "it is not 8-bit RGBA without interlace";
      }
      if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024) {
        return "its size is not from 1x1 to 1024x1024";
      }
      header = true;
    } else if (type == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (!header) return "it has no header";
  const size_t stride = static_cast<size_t>(image.width) * 4;
  std::vector<uint8_t> raw(static_cast<size_t>(image.height) * (stride + 1));
  uLongf rawLength = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawLength, compressed.data(),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      rawLength != raw.size()) {
    return "its pixels do not inflate to its size";
  }
  // Each row: its filter's number, then the bytes it filtered; undone against the row above.
  std::vector<uint8_t> above(stride, 0);
  std::vector<uint8_t> row(stride);
  image.argb.clear();
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint8_t* line = &raw[y * (stride + 1)];
    const uint8_t filter = line[0];
    if (filter > 4) return "row " + std::to_string(y) + " has an unknown filter";
    for (size_t i = 0; i < stride; ++i) {
      const int left = i >= 4 ? row[i - 4] : 0;
      const int up = above[i];
      const int upLeft = i >= 4 ? above[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4:
          predicted = Paeth(left, up, upLeft);
          break;
        default:
          break;
      }
      row[i] = static_cast<uint8_t>(line[1 + i] + predicted);
    }
    for (size_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &row[x * 4];
      image.argb.push_back((static_cast<uint32_t>(p[3]) << 24) |
                           (static_cast<uint32_t>(p[0]) << 16) |
                           (static_cast<uint32_t>(p[1]) << 8) | static_cast<uint32_t>(p[2]));
    }
    above = row;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_window_icon ICON.png OUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_window_icon: " << argv[1] << " cannot be read\n";
    return 1;
  }
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  Image image;
  if (const std::string why = Decode(file, image); !why.empty()) {
    std::cerr << "make_window_icon: " << argv[1] << ": " << why << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Generated by make_window_icon from " << argv[1] << ": do not edit.\n"
      << "#include \"platforms/window/window_icon.h\"\n\n"
      << "namespace korvalen::console {\n\nnamespace {\n"
      << "constexpr uint32_t kPixels[] = {\n";
  for (size_t i = 0; i < image.argb.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08X,", image.argb[i]);
    out << (i % 8 == 0 ? "    " : " ") << word << (i % 8 == 7 ? "\n" : "");
  }
  out << "};\n}  // namespace\n\n"
      << "IconPixels WindowIcon() {\n"
      << "  return {" << image.width << ", " << image.height << ", kPixels};\n"
      << "}\n\n}  // namespace korvalen::console\n";
  out.close();
  if (!out) {
    std::cerr << "make_window_icon: " << argv[2] << " cannot be written\n";
    return 1;
  }
  return 0;
}
