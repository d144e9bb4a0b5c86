// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "console/console.h"
#include "console/program_end.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::console {
namespace {

// Checks what the console's drawing and printing calls leave in its 25 by 80 cells, each a
// character and an attribute, and how screen images are loaded from files. Most tests draw through
// the console and read the cells back directly; the platform matters only for the display kind.
// The calls that take an explicit position work apart from the cursor, while the Print calls start
// at it and move it. Cells not yet drawn on hold zero in both parts, which is how the tests
// recognise an untouched one.
class ScreenTest : public ::testing::Test {
 protected:
  VirtualPlatform platform;
  Console con{platform};
  // Row and column count from 1, as in the console's own calls.
  const ScreenCell& At(int row, int column) {
    return con.cells()[static_cast<size_t>(CellIndex(row, column))];
  }
  std::string Text(int row, int column, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) {
      s +=
          static_cast<char>(con.cells()[static_cast<size_t>(CellIndex(row, column + i))].character);
    }
    return s;
  }
};

TEST_F(ScreenTest, WriteTextWrapsIntoTheNextRowAndLeavesTheCursor) {
  con.MoveCursor(5, 5);
  // Columns 75 to 80 take six characters, so G is the first one in row 4.
  con.WriteText("ABCDEFGHIJ", 3, 75, 30);
  EXPECT_EQ(Text(3, 75, 6), "ABCDEF");
  EXPECT_EQ(Text(4, 1, 4), "GHIJ");
  EXPECT_EQ(At(4, 4).attribute, 30);
  EXPECT_EQ(At(4, 5).character, 0);
  EXPECT_EQ(con.CursorRow(), 5);
  EXPECT_EQ(con.CursorColumn(), 5);
}

TEST_F(ScreenTest, KeepAttributeWritesCharactersOnly) {
  con.FillRegion(2, 2, 4, 20, 112);
  con.WriteText("Hi", 3, 5, kKeepAttribute);
  con.WriteText("Yo", 3, 8, -1);
  // The blank between the words, in column 7, is left from the fill; neither text writes there.
  EXPECT_EQ(Text(3, 5, 6), "Hi Yo ");
  for (int c = 5; c <= 9; ++c) EXPECT_EQ(At(3, c).attribute, 112);
}

TEST_F(ScreenTest, FillRegionOfOneCell) {
  con.FillRegion(1, 1, 1, 1, 15);
  EXPECT_EQ(At(1, 1), (ScreenCell{' ', 15}));
  EXPECT_EQ(At(1, 2), (ScreenCell{0, 0}));
  EXPECT_EQ(At(2, 1), (ScreenCell{0, 0}));
}

struct FrameCase {
  int style;
  std::string top;  // the top line's first, second and last cells
  uint8_t side;
  std::string bottom;
};

// WithParamInterface adds GetParam without being a test itself, so the fixture still has a single
// ::testing::Test base.
class FrameStyles : public ScreenTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameStyles, DrawsCornersLinesAndSides) {
  const FrameCase& c = GetParam();
  // The area is first filled in attribute 7, so that a frame cell in 113 straying inside would
  // show.
  con.FillRegion(1, 28, 7, 52, 7);
  con.DrawFrame(1, 28, 7, 52, c.style, 113);
  EXPECT_EQ(Text(1, 28, 2) + Text(1, 52, 1), c.top);
  EXPECT_EQ(At(4, 28).character, c.side);
  EXPECT_EQ(At(4, 52).character, c.side);
  EXPECT_EQ(Text(7, 28, 2) + Text(7, 52, 1), c.bottom);
  EXPECT_EQ(At(7, 52).attribute, 113);
  // The inside is untouched.
  for (int r = 2; r <= 6; ++r) {
    for (int col = 29; col <= 51; ++col) ASSERT_EQ(At(r, col), (ScreenCell{' ', 7}));
  }
}

// Style 219 draws with the character of that code, 0xDB, throughout. Style 258 gives the same
// frame as 258 - 256 = 2.
INSTANTIATE_TEST_SUITE_P(AllStyles, FrameStyles,
                         ::testing::Values(FrameCase{1, "\xDA\xC4\xBF", 0xB3, "\xC0\xC4\xD9"},
                                           FrameCase{2, "\xC9\xCD\xBB", 0xBA, "\xC8\xCD\xBC"},
                                           FrameCase{3, "\xD5\xCD\xB8", 0xB3, "\xD4\xCD\xBE"},
                                           FrameCase{4, "\xD6\xC4\xB7", 0xBA, "\xD3\xC4\xBD"},
                                           FrameCase{219, "\xDB\xDB\xDB", 0xDB, "\xDB\xDB\xDB"},
                                           FrameCase{256 + 2, "\xC9\xCD\xBB", 0xBA,
                                                     "\xC8\xCD\xBC"}));

TEST_F(ScreenTest, SaveThenRestoreGivesBackCharactersAndColours) {
  con.WriteText("0123456789", 1, 1, 0x1E);
  std::array<ScreenCell, 10> buffer{};
  con.SaveRegion(1, 1, 1, 10, buffer);
  EXPECT_EQ(buffer[9], (ScreenCell{'9', 0x1E}));
  con.FillRegion(1, 1, 1, 10, 0);
  // The buffer is a plain run of cells with no shape of its own: the ten saved from one row go
  // back row by row, 0 to 4 into row 3 and 5 to 9 into row 4.
  con.RestoreRegion(3, 5, 4, 9, buffer);  // 2 rows of 5 cells
  EXPECT_EQ(Text(3, 5, 5), "01234");
  EXPECT_EQ(Text(4, 5, 5), "56789");
  EXPECT_EQ(At(4, 9).attribute, 0x1E);
}

struct NumberCase {
  int value;
  std::string cells;
};

class WriteNumberCases : public ScreenTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(WriteNumberCases, FillsTheSixCellField) {
  con.WriteNumber(IntegerText(GetParam().value), "##,###", 3, 14, 21, 19);
  EXPECT_EQ(Text(21, 19, 6), GetParam().cells);
  EXPECT_EQ(At(21, 19).attribute, 14);
  // The field is columns 19 to 24, so column 25 must still be untouched.
  EXPECT_EQ(At(21, 25).character, 0);
}

INSTANTIATE_TEST_SUITE_P(Scores, WriteNumberCases,
                         ::testing::Values(NumberCase{0, "     0"}, NumberCase{500, "   500"},
                                           NumberCase{1250, " 1,250"}, NumberCase{10000, "10,000"},
                                           NumberCase{-5, "    -5"}, NumberCase{-1250, "-1,250"}));

struct UsingCase {
  std::string format;
  double value;
  std::string printed;
};

class PrintUsingCases : public ScreenTest, public ::testing::WithParamInterface<UsingCase> {};

TEST_P(PrintUsingCases, RightAlignsOrOverflowsWithPercent) {
  con.MoveCursor(24, 34);
  con.PrintUsing(GetParam().format, GetParam().value);
  const std::string& want = GetParam().printed;
  // The length comes from the expected text and not from the format, since a number too wide for
  // its field prints in full after the percent sign and takes more cells.
  EXPECT_EQ(Text(24, 34, static_cast<int>(want.size())), want);
  EXPECT_EQ(con.CursorColumn(), 34 + static_cast<int>(want.size()));
}

// The sign and the comma count towards the width: -123 needs four places where "###" has three.
// 6.5 prints as 7, so a half is not rounded to even here as RoundHalfEven does.
INSTANTIATE_TEST_SUITE_P(
    Formats, PrintUsingCases,
    ::testing::Values(UsingCase{"###", 1, "  1"}, UsingCase{"###", 10, " 10"},
                      UsingCase{"###", 123, "123"}, UsingCase{"###", 1234, "%1234"},
                      UsingCase{"###", -12, "-12"}, UsingCase{"###", -123, "%-123"},
                      UsingCase{"###", 6.5, "  7"}, UsingCase{"##,###", 1000, " 1,000"},
                      UsingCase{"##,###", 999, "   999"}, UsingCase{"##,###", 123456, "%123,456"}));

TEST_F(ScreenTest, PrintIntegerHasSignBlankAndTrailingBlank) {
  con.SetColor(15, 0);
  con.MoveCursor(3, 1);
  con.PrintInteger(0);
  con.PrintInteger(500);
  con.PrintInteger(-5, true);
  // The three numbers print as " 0 ", " 500 " and "-5 ": a minus takes the place of the leading
  // blank. The true given with the last one ends the line, hence the cursor at row 4, column 1.
  EXPECT_EQ(Text(3, 1, 10), " 0  500 -5");
  EXPECT_EQ(At(3, 11).character, ' ');
  EXPECT_EQ(con.CursorRow(), 4);
  EXPECT_EQ(con.CursorColumn(), 1);
}

TEST_F(ScreenTest, SetColorBlinkRuleAndPrintAdvancesTheCursor) {
  struct {
    int fg, bg;
    uint8_t attribute;
  } cases[] = {{15, 0, 15}, {12, 4, 76}, {1, 7, 113}, {31, 0, 143}, {4, 7, 116}, {0, 7, 112}};
  // The attribute is the foreground's low four bits plus 16 times the background, and a foreground
  // of 16 or more adds 128 for blinking: 12 on 4 is 64 + 12 = 76, and 31 on 0 is 15 + 128 = 143.
  for (const auto& c : cases) {
    con.SetColor(c.fg, c.bg);
    EXPECT_EQ(con.CurrentAttribute(), c.attribute) << c.fg << "," << c.bg;
  }
  con.SetColor(31, 0);
  con.MoveCursor(25, 1);
  con.PrintText("Shuffling");
  EXPECT_EQ(At(25, 1), (ScreenCell{'S', 143}));
  EXPECT_EQ(con.CursorColumn(), 10);
}

TEST_F(ScreenTest, ClearScreenKeepsRow25AndHomesTheCursor) {
  con.WriteText("Sound ON ", 25, 71, 15);
  con.WriteText("x", 24, 80, 30);
  con.SetColor(7, 1);
  con.MoveCursor(10, 10);
  con.ClearScreen();
  // Row 24 is the last one cleared, in the current colours: 1 * 16 + 7 = 0x17.
  EXPECT_EQ(At(24, 80), (ScreenCell{' ', 0x17}));
  EXPECT_EQ(At(1, 1), (ScreenCell{' ', 0x17}));
  EXPECT_EQ(Text(25, 71, 9), "Sound ON ");
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(con.CursorColumn(), 1);
}

TEST_F(ScreenTest, MoveCursorKeepsAnOmittedCoordinate) {
  con.MoveCursor(7, 9);
  con.MoveCursor(std::nullopt, 20);
  EXPECT_EQ(con.CursorRow(), 7);
  con.MoveCursor(12, std::nullopt);
  EXPECT_EQ(con.CursorColumn(), 20);
  EXPECT_EQ(con.CursorRow(), 12);
}

TEST_F(ScreenTest, OutsideTheScreenIsClipped) {
  // Column 79 of row 25 is cell 24 * 80 + 78 = 1998, so x and y still fit.
  con.WriteText("xyz", 25, 79, 15);  // the third character would be cell 2000
  con.WriteText("x", 26, 1, 15);
  con.FillRegion(0, 0, 30, 90, 7);
  con.DrawFrame(20, 70, 30, 90, 2, 7);
  // No cell is compared; the test passes once the calls above have returned.
  SUCCEED();
}

TEST(ToMonochrome, KeepsDarkForegroundsAndGreysTheRest) {
  struct {
    uint8_t in, out;
  } cases[] = {{0x1E, 0x0F}, {0x4F, 0x0F}, {0x71, 0x07}, {0x9C, 0x8F}, {0x70, 0x70},
               {0x30, 0x30}, {0x00, 0x00}, {0x08, 0x08}, {0x4C, 0x0F}};
  // A foreground whose low three bits are zero leaves the attribute as it is. Otherwise the
  // background goes, the foreground becomes 7 with its bright bit kept, and the blink bit stays:
  // 0x9C is blink, background 1 and foreground 12, and gives 0x8F.
  for (const auto& c : cases) {
    std::array<ScreenCell, 2> cells{ScreenCell{'a', c.in}, ScreenCell{'b', c.in}};
    // The count of 1 limits the change to the first cell, so the second must keep its attribute.
    ToMonochrome(cells, 1);
    EXPECT_EQ(cells[0].attribute, c.out) << int(c.in);
    EXPECT_EQ(cells[1].attribute, c.in);
    EXPECT_EQ(cells[0].character, 'a');
  }
}

TEST(CentredColumn, RoundsHalvesToEven) {
  // The column is (80 - length) / 2 with halves going to the even number: 17 characters give 31.5
  // and so 32.
  EXPECT_EQ(CentredColumn(std::string(17, 'x')), 32);
  EXPECT_EQ(CentredColumn(std::string(22, 'x')), 29);
  EXPECT_EQ(CentredColumn("Sound help"), 35);
  EXPECT_EQ(CentredColumn("Play again (Y/N)"), 32);
  // Each entry is 23 - length / 2 rounded the same way: length 1 gives 22.5 and so 22, length 3
  // gives 21.5 and so 22 as well.
  const int player1[] = {22, 22, 22, 21, 20, 20, 20, 19, 18};
  for (int len = 1; len <= 9; ++len) EXPECT_EQ(CentredAround(23, len), player1[len - 1]) << len;
  EXPECT_EQ(RoundHalfEven(36.5), 36);
  EXPECT_EQ(RoundHalfEven(35.5), 36);
}

TEST_F(ScreenTest, DetectDisplayAsksThePlatformOnce) {
  platform.SetDisplayKind(DisplayKind::kMonochrome);
  EXPECT_EQ(con.DetectDisplay(), 1);
  platform.SetDisplayKind(DisplayKind::kColour);
  // The first answer is kept, so the platform's change to colour is not noticed.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(con.DetectDisplay(), 1);
  EXPECT_TRUE(con.IsMonochromeAdapter());
}

class ImageFile : public ::testing::Test {
 protected:
  // The test's name is part of the folder's, so tests of this fixture running side by side do not
  // share one. It can be read here because the fixture is constructed when its test is already
  // current.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("korvalen-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Takes the length the header states apart from the number of bytes that follow, so that a test
  // can make the two disagree.
  std::string Write(uint16_t length, size_t dataBytes) {
    const auto path = (dir / "KORVALEN.SCR").string();
    std::ofstream out(path, std::ios::binary);
    // The length is stored low byte first: 4000 is 0x0FA0 and becomes A0 0F.
    const char header[7] = {
        '\xFD', 0, '\xB8', 0, 0, static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
    out.write(header, 7);
    // Even bytes are characters running from A to Z over the cells, odd ones the attribute 0x1E.
    // Cell 1999 gets 'A' + 1999 % 26 = 'A' + 23, an X.
    for (size_t i = 0; i < dataBytes; ++i)
      out.put(static_cast<char>(i % 2 ? 0x1E : 'A' + i / 2 % 26));
    // The stream is closed on return, so the caller can load the file at once.
    return path;
  }
};

TEST_F(ImageFile, LoadsTheCellsAfterTheHeader) {
  ScreenImage image{};
  LoadScreenImage(Write(4000, 4000), image);
  EXPECT_EQ(image[0], (ScreenCell{'A', 0x1E}));
  EXPECT_EQ(image[1999], (ScreenCell{static_cast<uint8_t>('A' + 1999 % 26), 0x1E}));
}

TEST_F(ImageFile, AHeaderLengthAbove4000ReadsOnly4000Bytes) {
  ScreenImage image{};
  // The image has room for 4000 bytes, so neither the 60000 stated nor the last 100 of the 4100
  // present may reach it.
  LoadScreenImage(Write(60000, 4100), image);
  EXPECT_EQ(image[1999].attribute, 0x1E);
}

TEST_F(ImageFile, MissingOrShortFilesAreFatalErrorsNamingTheFile) {
  ScreenImage image{};
  try {
    LoadScreenImage((dir / "KORVALEN.OPN").string(), image);
    FAIL();
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error(), "File not found");
    EXPECT_NE(e.where().find("KORVALEN.OPN"), std::string::npos);
  }
  EXPECT_THROW(LoadScreenImage(Write(4000, 3999), image), FatalError);
  {
    // The block closes the stream before the file is loaded. Three bytes are fewer than the seven
    // of a header.
    std::ofstream cut(dir / "CUT.SCR", std::ios::binary);
    cut.write("\xFD\x00\xB8", 3);
  }
  EXPECT_THROW(LoadScreenImage((dir / "CUT.SCR").string(), image), FatalError);
}

}  // namespace
}  // namespace korvalen::console
