// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/cell_style.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace korvalen::console {
namespace {

// Checks that each of the sixteen PC colours lands on the entry of xterm's 256-colour table whose
// red, green and blue come closest to the VGA's own.
TEST(TerminalColourTest, VgaPaletteOnTheNearestXtermColours) {
  // Entries 16 to 231 are a colour cube, 16 + 36r + 6g + b with levels 0 to 5, and 232 to 255 are
  // greys. Brown (6) is 130 = 16 + 36 x 3 + 6 x 1, which is 175, 95, 0 against the VGA's 170, 85,
  // 0. Grey (7) is 248, level 168, nearer to 170 than the cube's 175.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int pc = 0; pc < 16; ++pc)
    EXPECT_EQ(TerminalColour(pc, ColourMode::k256), expected[pc]) << pc;
}

// PC colour numbers hold blue in bit 0 and red in bit 2, ANSI numbers the other way round, so
// those two bits change places: PC 1 (001) becomes 4 (100) and PC 6 (110) becomes 3 (011), while
// 2, 5 and 7 stay as they are.
TEST(TerminalColourTest, PcOrderBecomesAnsiOrder) {
  struct Case {
    int pc;
    int sixteen;
    // The intensity is gone here, so PC 0 and 8 both give 0; PairsTest checks that bold makes up
    // for it.
    int eight;
  };
  // black, blue, green, cyan, red, magenta, brown, grey; bright ones 8 higher on 16 colours.
  const Case cases[] = {{0, 0, 0},  {1, 4, 4},   {2, 2, 2},   {3, 6, 6},  {4, 1, 1},   {5, 5, 5},
                        {6, 3, 3},  {7, 7, 7},   {8, 8, 0},   {9, 12, 4}, {10, 10, 2}, {11, 14, 6},
                        {12, 9, 1}, {13, 13, 5}, {14, 11, 3}, {15, 15, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(TerminalColour(c.pc, ColourMode::kSixteen), c.sixteen) << c.pc;
    EXPECT_EQ(TerminalColour(c.pc, ColourMode::kEight), c.eight) << c.pc;
  }
}

// Every attribute's pair must exist and hold the attribute's own colours.
class PairsTest : public ::testing::TestWithParam<ColourMode> {};

TEST_P(PairsTest, EveryAttributeGetsAPairWithItsColours) {
  const ColourMode mode = GetParam();
  std::map<int, std::pair<int, int>> defined;
  for (const auto& p : ColourPairs(mode)) {
    // emplace leaves an existing entry alone and returns false, so a pair number given twice shows
    // up here.
    EXPECT_TRUE(defined.emplace(p.pair, std::make_pair(p.foreground, p.background)).second)
        << "pair " << p.pair << " twice";
    // Pair 0 belongs to the terminal's default colours and must not be in the list.
    EXPECT_GT(p.pair, 0);
    EXPECT_LT(p.pair, PairsNeeded(mode));
  }
  // Pair 0 is light grey (terminal white) on black: assume_default_colors makes it so.
  if (mode == ColourMode::kEight) defined[0] = {7, 0};
  // Pair and bold together are what tells two colour attributes apart on the screen.
  std::set<std::pair<int, bool>> looks;
  // Bit 7 of an attribute is blink; the lower seven bits give 16 foregrounds on 8 backgrounds, 128
  // looks.
  for (int attribute = 0; attribute < 128; ++attribute) {
    const CellLook look = LookOf(static_cast<uint8_t>(attribute), mode, true, false);
    // Stops here because defined[] below would quietly insert a pair of 0 on 0 for a missing
    // number.
    ASSERT_TRUE(defined.count(look.pair)) << "attribute " << attribute;
    const int fg = attribute & 15;
    const int bg = attribute >> 4;
    EXPECT_EQ(defined[look.pair].first, TerminalColour(fg, mode)) << attribute;
    EXPECT_EQ(defined[look.pair].second, TerminalColour(bg, mode)) << attribute;
    // Bright colours are bold on 8 colours only; elsewhere the colour itself is bright.
    EXPECT_EQ(look.bold, mode == ColourMode::kEight && fg >= 8) << attribute;
    // Even black on black (attribute 0) is not marked hidden in the colour modes, unlike in
    // monochrome.
    EXPECT_FALSE(look.reverse || look.hidden || look.blink);
    looks.insert({look.pair, look.bold});
  }
  // On eight colours this takes all 64 pairs, each with and without bold.
  EXPECT_EQ(looks.size(), 128u) << "two attributes look the same";
}

INSTANTIATE_TEST_SUITE_P(Modes, PairsTest,
                         ::testing::Values(ColourMode::kEight, ColourMode::kSixteen,
                                           ColourMode::k256));

TEST(LookOfTest, BlinkIsTheTerminalsOwnOrDoneByBlankingInTurn) {
  const uint8_t blinking = 0x8E;  // yellow on black, blinking
  // The third argument says that the terminal blinks by itself; the last one, the blank half of a
  // blink done by hand, then has no effect.
  const CellLook own = LookOf(blinking, ColourMode::k256, true, true);
  EXPECT_TRUE(own.blink);
  EXPECT_FALSE(own.hidden);
  const CellLook shown = LookOf(blinking, ColourMode::k256, false, false);
  EXPECT_FALSE(shown.blink);
  EXPECT_FALSE(shown.hidden);
  const CellLook blanked = LookOf(blinking, ColourMode::k256, false, true);
  EXPECT_TRUE(blanked.hidden);
  // Blanked, the cell keeps its background.
  EXPECT_EQ(blanked.pair, LookOf(0x0E, ColourMode::k256, false, false).pair);
  // A cell that does not blink is never blanked.
  EXPECT_FALSE(LookOf(0x0E, ColourMode::k256, false, true).hidden);
}

// Without colours a black foreground on another background turns into reverse, black on black into
// hidden even with the intensity bit set (0x08), and any other bright foreground into bold.
TEST(LookOfTest, MonochromeShowsAttributesOnly) {
  struct Case {
    uint8_t attribute;
    bool bold, reverse, hidden, blink;
  };
  const Case cases[] = {
      {0x07, false, false, false, false},  // normal
      {0x0F, true, false, false, false},   // bright: bold
      {0x70, false, true, false, false},   // black on grey: reversed
      {0x30, false, true, false, false},
      {0x00, false, false, true, false},  // black on black: not seen
      {0x08, false, false, true, false},
      {0x8F, true, false, false, true},   // bright and blinking
      {0x1E, true, false, false, false},  // a colour attribute: its intensity only
  };
  for (const auto& c : cases) {
    const CellLook look = LookOf(c.attribute, ColourMode::kMonochrome, true, false);
    // Pair 0 is the one pair there is, since ColourPairs gives none for this mode.
    EXPECT_EQ(look.pair, 0) << int{c.attribute};
    EXPECT_EQ(look.bold, c.bold) << int{c.attribute};
    EXPECT_EQ(look.reverse, c.reverse) << int{c.attribute};
    EXPECT_EQ(look.hidden, c.hidden) << int{c.attribute};
    EXPECT_EQ(look.blink, c.blink) << int{c.attribute};
  }
  EXPECT_TRUE(ColourPairs(ColourMode::kMonochrome).empty());
}

TEST(Cp437ToAsciiTest, EveryByteHasAPrintableStandIn) {
  for (int byte = 0; byte < 256; ++byte) {
    const char c = Cp437ToAscii(static_cast<uint8_t>(byte));
    // A control byte sent to the terminal would move the cursor or start a sequence instead of
    // filling its cell.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << byte;
  }
  for (int byte = 0x20; byte < 0x7F; ++byte)
    EXPECT_EQ(Cp437ToAscii(static_cast<uint8_t>(byte)), byte);
}

TEST(Cp437ToAsciiTest, BoxLinesShadesAndLetters) {
  const std::pair<uint8_t, char> cases[] = {
      {0x00, ' '}, {0xC4, '-'}, {0xCD, '='}, {0xB3, '|'}, {0xBA, '|'}, {0xC9, '+'}, {0xBC, '+'},
      {0xDA, '+'}, {0xD9, '+'}, {0xC5, '+'}, {0xB0, ':'}, {0xB2, '#'}, {0xDB, '#'}, {0x82, 'e'},
      {0x81, 'u'}, {0x8E, 'A'}, {0xA5, 'N'}, {0xE1, 'B'}, {0x10, '>'}, {0x11, '<'}, {0xFA, '.'},
  };
  for (const auto& [byte, expected] : cases) EXPECT_EQ(Cp437ToAscii(byte), expected) << int{byte};
}

}  // namespace
}  // namespace korvalen::console
