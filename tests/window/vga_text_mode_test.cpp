// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/vga/vga_text_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platforms/vga/picture_fit.h"

namespace korvalen::console {
namespace {

// A test fills cells with Put, sets the cursor if it needs one, calls Render, and only then reads
// pixels through At or Row. Reading before Render gives the filler colour. Each test gets a fresh
// fixture, so nothing carries over.
class TextModeTest : public ::testing::Test {
 protected:
  ScreenImage cells{};
  CursorState cursor{};
  // The filler is no colour of the palette, so a pixel that Render leaves out matches no expected
  // colour. The vector is spelled out because braces around the two numbers would make a list of
  // two elements.
  std::vector<uint32_t> pixels =
      std::vector<uint32_t>(size_t{kTextWidthPx} * kTextHeightPx, 0x12345678);

  // Rows and columns count from 1. The attribute holds the foreground in its low four bits, the
  // background in the next three and blinking in the top one: 0x1F is white on blue.
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    cells[static_cast<size_t>(CellIndex(row, column))] = {character, attribute};
  }
  // The cell counts from 1, x and y inside it from 0. Row 3, column 10, x 1, y 9 is pixel row 2 *
  // 16 + 9 = 41 and pixel column 9 * 9 + 1 = 82. An x of 9 would read the next cell.
  uint32_t At(int row, int column, int x, int y) const {
    return pixels[static_cast<size_t>((row - 1) * kCellHeightPx + y) * kTextWidthPx +
                  static_cast<size_t>((column - 1) * kCellWidthPx + x)];
  }
  // One pixel row of a cell as text: '#' foreground, '.' background, nine columns.
  std::string Row(int row, int column, int y, uint32_t foreground) const {
    // Whatever is not the foreground becomes a dot, even a wrong background, so background colours
    // need a check of their own through At.
    std::string out;
    for (int x = 0; x < kCellWidthPx; ++x) out += At(row, column, x, y) == foreground ? '#' : '.';
    return out;
  }
  void Render(BlinkPhases phases = {}) { RenderScreen(cells, cursor, phases, pixels); }
};

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlue = 0xFF0000AA;

TEST_F(TextModeTest, GlyphsHaveTheirPixelsAndTheNinthColumnOfTheLineCharacters) {
  Put(3, 10, 'A', 0x1F);   // bright white on blue
  Put(4, 11, 0xC0, 0x1F);  // a box corner that joins to the right: its ninth column repeats
  Put(5, 12, 0xC4, 0x1F);  // a horizontal line
  Put(6, 13, 0xB1, 0x1F);  // the medium shade: outside the range, its ninth column stays blank
  Put(7, 14, 0xDB, 0x1F);  // the full block: inside it
  Render();
  // Unifont's A: four blank rows, then 0x18 0x24 0x24 0x42 0x42 and the crossbar 0x7E.
  EXPECT_EQ(Row(3, 10, 4, kWhite), "...##....");
  EXPECT_EQ(Row(3, 10, 5, kWhite), "..#..#...");
  // 0x7E is 01111110 in binary, highest bit leftmost, and the ninth column follows as background.
  EXPECT_EQ(Row(3, 10, 9, kWhite), ".######..");
  EXPECT_EQ(Row(3, 10, 0, kWhite), ".........");
  EXPECT_EQ(At(3, 10, 0, 0), kBlue);
  // The corner is in the range that repeats, but its eighth pixel is blank in this row, so the
  // ninth is too. Row 7 has the eighth lit and shows the repeat.
  EXPECT_EQ(Row(4, 11, 0, kWhite), "....#....");
  EXPECT_EQ(Row(4, 11, 7, kWhite), "....#####");
  EXPECT_EQ(Row(5, 12, 7, kWhite), "#########");
  EXPECT_EQ(Row(6, 13, 0, kWhite), "#.#.#.#..");
  // This row is the one that proves the shade is not repeated: its eighth pixel is lit and its
  // ninth is not. In row 0 both are blank either way.
  EXPECT_EQ(Row(6, 13, 1, kWhite), ".#.#.#.#.");
  EXPECT_EQ(Row(7, 14, 15, kWhite), "#########");
}

TEST_F(TextModeTest, EverySixteenColoursAsForegroundAndTheEightAsBackground) {
  for (int colour = 0; colour < 16; ++colour) {
    Put(1, colour + 1, 0xDB, static_cast<uint8_t>(colour));                 // a full block
    // The mask keeps the blink bit clear: colour 10 gives background 2, attribute 0x2F.
    Put(2, colour + 1, ' ', static_cast<uint8_t>((colour & 7) << 4 | 15));  // a blank
  }
  Render();
  const std::vector<uint32_t> vga = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(At(1, colour + 1, 4, 8), 0xFF000000 | vga[static_cast<size_t>(colour)]) << colour;
    EXPECT_EQ(At(2, colour + 1, 4, 8), 0xFF000000 | vga[static_cast<size_t>(colour & 7)]) << colour;
  }
}

// The two blocks differ only in the top attribute bit, so the steady one shows that the off phase
// touches blinking cells alone.
TEST_F(TextModeTest, BlinkingTextHidesItsForegroundInTheOffPhase) {
  Put(1, 1, 0xDB, 0x8F);  // blinking white block on black
  Put(1, 2, 0xDB, 0x0F);  // the same without blinking
  Render({.textShown = true, .cursorShown = true});
  EXPECT_EQ(At(1, 1, 3, 3), kWhite);
  Render({.textShown = false, .cursorShown = true});
  EXPECT_EQ(At(1, 1, 3, 3), 0xFF000000);
  EXPECT_EQ(At(1, 2, 3, 3), kWhite);
}

// The scan lines handed to the cursor, and the first and last pixel rows of the cell, both
// included, that it must fill.
struct CursorCase {
  int first, last;
  int firstRow, lastRow;
};

TEST_F(TextModeTest, UnderlineAndBlockCursorsInTheCellsForeground) {
  // Scan lines come in two scales, ending at 7 or at 13, and both must land on the same rows of
  // the 16-row cell: 6-7 and 12-13 each fill rows 13 and 14.
  const std::vector<CursorCase> cases = {
      {6, 7, 13, 14}, {0, 7, 0, 15}, {12, 13, 13, 14}, {0, 13, 0, 15}};
  // The cell is blank, so every yellow pixel found in it belongs to the cursor.
  Put(5, 5, ' ', 0x1E);  // yellow on blue
  const uint32_t yellow = 0xFFFFFF55;
  for (const auto& c : cases) {
    cursor = {
        .row = 5, .column = 5, .visible = true, .firstScanLine = c.first, .lastScanLine = c.last};
    Render();
    for (int y = 0; y < kCellHeightPx; ++y) {
      const bool expected = y >= c.firstRow && y <= c.lastRow;
      EXPECT_EQ(Row(5, 5, y, yellow), expected ? "#########" : ".........")
          << c.first << "-" << c.last << " row " << y;
    }
    Render({.textShown = true, .cursorShown = false});
    EXPECT_EQ(Row(5, 5, 13, yellow), ".........");
  }
  cursor.visible = false;
  Render();
  EXPECT_EQ(Row(5, 5, 13, yellow), ".........");
}

// An edge belongs to the phase it starts: one nanosecond earlier the old phase still holds. The
// text half is twice the cursor half, so when the text first hides, the cursor is already back.
TEST(BlinkTiming, PhasesAndEdgesFollowTheVgaFrameCounts) {
  EXPECT_EQ(PhasesAt(0), (BlinkPhases{true, true}));
  EXPECT_EQ(PhasesAt(kCursorBlinkHalfNs - 1), (BlinkPhases{true, true}));
  EXPECT_EQ(PhasesAt(kCursorBlinkHalfNs), (BlinkPhases{true, false}));
  EXPECT_EQ(PhasesAt(kTextBlinkHalfNs), (BlinkPhases{false, true}));
  EXPECT_EQ(kCursorBlinkHalfNs, 114'285'714);
  EXPECT_EQ(kTextBlinkHalfNs, 228'571'428);

  EXPECT_EQ(NextBlinkEdgeNs(0, false, false), kNoEdge);
  EXPECT_EQ(NextBlinkEdgeNs(5, true, false), kTextBlinkHalfNs);
  EXPECT_EQ(NextBlinkEdgeNs(5, true, true), kCursorBlinkHalfNs);
  // Asked exactly on an edge, the answer is the following one; giving the same time again would
  // leave a waiting caller no time to wait.
  EXPECT_EQ(NextBlinkEdgeNs(kCursorBlinkHalfNs, false, true), 2 * kCursorBlinkHalfNs);
}

struct FitCase {
  int width, height;
  bool square;
  PictureFit fit;
};

TEST(FitPicture, WholeFactorThenTheCrtShapeCentredOnBlack) {
  // The fit lists factor, x, y, width and height. For 1280x1024 the 4:3 height is 1280 * 3 / 4 =
  // 960, which leaves (1024 - 960) / 2 = 32 rows above. With square pixels 1920 wide gives 1920 *
  // 400 / 720 = 1066 rows, rounded down, and y 7. An empty window still gets a 1x1 picture, so no
  // size is ever zero.
  const std::vector<FitCase> cases = {
      {720, 540, false, {1, 0, 0, 720, 540}},
      {1440, 1080, false, {2, 0, 0, 1440, 1080}},
      {1920, 1080, false, {2, 240, 0, 1440, 1080}},  // pillarbox
      {1280, 1024, false, {1, 0, 32, 1280, 960}},    // letterbox: 1280 wide is not 2 x 720
      {640, 480, false, {1, 0, 0, 640, 480}},        // smaller than the picture: scaled down
      {1920, 1080, true, {2, 0, 7, 1920, 1066}},
      {720, 400, true, {1, 0, 0, 720, 400}},
      {0, 0, false, {1, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, c.square), c.fit) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace korvalen::console
