// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: the 256 code page 437 glyphs of the window's text mode, taken from GNU Unifont's
// 8x16 bitmaps (unifont.hex: "XXXX:" and 32 hex digits a line, one byte a pixel row, the leftmost
// pixel in the top bit), written as a C++ table. The font is read at build time and never
// committed.
//
//   make_vga_font UNIFONT.HEX OUT.cpp
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "console/cp437.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_vga_font UNIFONT.HEX OUT.cpp\n";
    return 2;
  }
  std::map<char32_t, std::array<uint8_t, 16>> wanted;
  for (int byte = 0; byte < 256; ++byte) {
    wanted[korvalen::console::Cp437ToUnicode(static_cast<uint8_t>(byte))] = {};
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "make_vga_font: " << argv[1] << " cannot be read\n";
    return 1;
  }
  std::map<char32_t, bool> found;
  std::string line;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.size() != colon + 1 + 32) continue;  // 16x16: not ours
    const auto codePoint = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
    auto it = wanted.find(codePoint);
    if (it == wanted.end()) continue;
    bool good = true;
    for (size_t row = 0; row < 16; ++row) {
      const int high = HexDigit(line[colon + 1 + 2 * row]);
      const int low = HexDigit(line[colon + 2 + 2 * row]);
      if (high < 0 || low < 0) good = false;
      it->second[row] = static_cast<uint8_t>(high * 16 + low);
    }
    if (good) found[codePoint] = true;
  }
  std::ofstream out(argv[2]);
  out << "// Generated at build time by make_vga_font from GNU Unifont (GPL-2+ with the font\n"
         "// embedding exception). Do not edit; do not commit.\n"
         "#include \"platforms/vga/vga_font.h\"\n\n"
         "namespace korvalen::console {\n\n"
         "const VgaFont& VgaGlyphs() {\n"
         "  static const VgaFont kGlyphs = {{\n";
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t codePoint = korvalen::console::Cp437ToUnicode(static_cast<uint8_t>(byte));
    if (!found.contains(codePoint)) {
      std::cerr << "make_vga_font: " << argv[1] << " has no 8x16 glyph for U+" << std::hex
                << static_cast<unsigned>(codePoint) << "\n";
      return 1;
    }
    out << "      {{";
    for (int row = 0; row < 16; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", wanted[codePoint][row]);
      out << (row ? ", " : "") << hex;
    }
    out << "}},\n";
  }
  out << "  }};\n  return kGlyphs;\n}\n\n}  // namespace korvalen::console\n";
  return out ? 0 : 1;
}
