// SPDX-License-Identifier: GPL-3.0-or-later
// korvascr's core: a screen design (a readable text picture of the 80x25 screen with a parallel
// colour map) to and from the game's image files.
//
// A design file is UTF-8 text in three blocks, each opened by its name on a line of its own:
//
//   picture:     25 rows, each written |<80 characters>| : the screen as it looks, in the
//                characters of code page 437 (box lines, shades, blocks, symbols). The bars mark
//                the row's ends, so trailing blanks stay visible and no editor strips them.
//                U+2400 (the symbol for NUL) stands for character 0.
//   colours:     25 rows in the same |<80 keys>| form: each cell's key in the legend.
//   legend:      one line per key:  <key> = <colour> [on <background>] [blinking]
//                or  <key> = <attribute number>  (decimal, or hex as 0x1E).
//                Colours: black blue green cyan red magenta brown grey darkgrey lightblue
//                lightgreen lightcyan lightred lightmagenta yellow white (lightgrey and gray
//                are grey too); backgrounds are the first eight. Without "on", black.
//
// Outside the picture and colour rows, a line that starts with "#" is a comment and blank lines are
// ignored; in the legend "#" also starts a comment after an entry. A key is any one character but
// the blank and "|".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_image.h"

namespace korvascr {

using korvalen::console::ScreenImage;

// A fault in a design or image file; the message names the line where there is one.
class DesignError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

ScreenImage ParseDesign(std::string_view text);

// The design of an image: keys given in the order the attributes first appear, the legend in
// colour names with the attribute number as a comment. ParseDesign gives the same image back.
std::string FormatDesign(const ScreenImage& image, std::string_view comment = {});

// The image file: marker 0xFD, the segment and offset it was saved from (B800:0000, the colour
// adapter's text memory), the data length 4000, then the cells, character byte then attribute byte.
std::vector<uint8_t> EncodeImageFile(const ScreenImage& image);
// Reads an image file the way the game does: the header's length, at most 4000 bytes of cells.
ScreenImage DecodeImageFile(const std::vector<uint8_t>& bytes);

// The image as a terminal shows it: UTF-8 with SGR colours, the PC's colours as their nearest
// xterm 256-colour entries, blinking cells with SGR 5. One line per row.
std::string RenderAnsi(const ScreenImage& image);

// An attribute in the legend's words: "yellow on blue", "white on black blinking".
std::string AttributeName(uint8_t attribute);

}  // namespace korvascr
