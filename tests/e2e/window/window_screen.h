// SPDX-License-Identifier: GPL-3.0-or-later
// The 80x25 cells read back from the window's pixels, where the window shows the text mode at a
// whole factor (square pixels, 720x400 or twice that): each cell's two colours, and the character
// whose glyph has exactly the cell's pattern.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "console/cp437.h"
#include "console/screen_image.h"
#include "platforms/vga/vga_font.h"
#include "platforms/vga/vga_text_mode.h"
#include "x_session.h"

namespace korvalen::e2e {

struct ReadCell {
  uint8_t character = ' ';  // '?' when no glyph has the cell's pattern
  uint32_t foreground = 0;  // 0xRRGGBB
  uint32_t background = 0;
};

class WindowScreen {
 public:
  explicit WindowScreen(const Capture& capture) : capture_(capture) {}

  // The whole factor the window shows the text mode at; 0 when it is none.
  int Factor() const {
    const int f = capture_.width / console::kTextWidthPx;
    return f > 0 && capture_.width == f * console::kTextWidthPx &&
                   capture_.height == f * console::kTextHeightPx
               ? f
               : 0;
  }
  bool Whole() const { return Factor() > 0; }
  // A pixel of the text mode, as the window shows it.
  uint32_t Pixel(int x, int y) const { return capture_.At(x * Factor(), y * Factor()); }

  ReadCell At(int row, int column) const {
    ReadCell cell;
    if (!Whole()) return cell;
    const int left = (column - 1) * console::kCellWidthPx;
    const int top = (row - 1) * console::kCellHeightPx;
    uint32_t colours[2] = {Pixel(left, top), 0};
    int count = 1;
    std::string pattern(static_cast<size_t>(console::kCellWidthPx * console::kCellHeightPx), '.');
    for (int y = 0; y < console::kCellHeightPx; ++y) {
      for (int x = 0; x < console::kCellWidthPx; ++x) {
        const uint32_t p = Pixel(left + x, top + y);
        if (p == colours[0]) continue;
        if (count == 1) colours[count++] = p;
        if (p != colours[1]) {
          cell.character = '?';
          return cell;
        }
        pattern[static_cast<size_t>(y) * console::kCellWidthPx + static_cast<size_t>(x)] = '#';
      }
    }
    cell.background = colours[0];
    if (count == 1) return cell;  // one colour: a blank, as far as anyone can see
    // The first pixel is either colour: try the pattern both ways round.
    const auto& glyphs = Glyphs();
    if (auto found = glyphs.find(pattern); found != glyphs.end()) {
      cell = {found->second, colours[1], colours[0]};
      return cell;
    }
    for (char& c : pattern) c = c == '#' ? '.' : '#';
    if (auto found = glyphs.find(pattern); found != glyphs.end()) {
      cell = {found->second, colours[0], colours[1]};
      return cell;
    }
    cell.character = '?';
    return cell;
  }

  // Code page 437 text of `length` cells from (row, column) on.
  std::string Text(int row, int column, int length) const {
    std::string out;
    for (int c = column; c < column + length && c <= console::kColumns; ++c)
      out += static_cast<char>(At(row, c).character);
    return out;
  }
  std::string RowText(int row) const { return Text(row, 1, console::kColumns); }

  std::string Dump() const {
    std::string out;
    for (int row = 1; row <= console::kRows; ++row)
      out += console::Cp437ToUtf8(RowText(row)) + "\n";
    return out;
  }

 private:
  // Every glyph's pattern with the ninth column as the VGA draws it; where glyphs look alike the
  // plain ASCII one wins.
  static const std::unordered_map<std::string, uint8_t>& Glyphs() {
    static const auto table = [] {
      std::unordered_map<std::string, uint8_t> out;
      const auto& font = console::VgaGlyphs();
      auto add = [&](int code) {
        const auto& glyph = font[static_cast<size_t>(code)];
        std::string pattern;
        const bool ninth = code >= 0xC0 && code <= 0xDF;
        for (int y = 0; y < console::kCellHeightPx; ++y) {
          const uint8_t bits = glyph[static_cast<size_t>(y)];
          for (int x = 0; x < 8; ++x) pattern += (bits & (0x80 >> x)) ? '#' : '.';
          pattern += ninth && (bits & 1) ? '#' : '.';
        }
        out.emplace(pattern, static_cast<uint8_t>(code));
      };
      for (int code = 0x20; code < 0x7F; ++code) add(code);
      for (int code = 0; code < 256; ++code) add(code);
      return out;
    }();
    return table;
  }

  const Capture& capture_;
};

}  // namespace korvalen::e2e
