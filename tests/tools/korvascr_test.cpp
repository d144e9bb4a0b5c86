// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "files/files.h"
#include "screen_design.h"

namespace korvascr {
namespace {

namespace cs = korvalen::console;
namespace fs = std::filesystem;

// A design of one picture row written out and 24 blank rows, all in one colour unless changed.
struct DesignText {
  // Every row is 80 cells between two bars, so a test can replace a single row and leave the rest
  // of the design valid.
  std::vector<std::string> picture = std::vector<std::string>(25, "|" + std::string(80, ' ') + "|");
  std::vector<std::string> colours = std::vector<std::string>(25, "|" + std::string(80, '.') + "|");
  std::vector<std::string> legend = {". = grey on black"};
  std::string Text() const {
    std::string out = "# a test design\n\npicture:\n";
    for (const auto& row : picture) out += row + "\n";
    out += "colours:\n";
    for (const auto& row : colours) out += row + "\n";
    out += "\nlegend:\n";
    for (const auto& line : legend) out += line + "\n";
    return out;
  }
};

// Row and column count from 1, as in the parser's messages. The result refers into the image, so
// the image must outlive it.
const cs::ScreenCell& At(const ScreenImage& image, int row, int column) {
  return image[static_cast<size_t>(cs::CellIndex(row, column))];
}

TEST(Design, PictureColoursAndLegendMakeTheCells) {
  DesignText d;
  // Width is counted in characters, not bytes: the eight characters written here plus 72 blanks
  // make 80 cells, though the box lines and the face take several bytes each in UTF-8.
  d.picture[0] = "|╔═╗ Hi ☺" + std::string(72, ' ') + "|";
  d.colours[0] = "|BBBxyyz" + std::string(73, '.') + "|";
  d.picture[24] = "  |" + std::string(79, ' ') + "|" + "|  ";  // indented; "|" as the last cell
  // The legend mixes the accepted forms. Yellow on blue is 14 + 1 * 16 = 0x1E, the same as the
  // number given for x; white on red blinking is 15 + 4 * 16 + 128 = 0xCF; a colour without a
  // background stands on black, so z gives 0x07.
  d.legend = {"# the colours", ". = grey on black",         "B = yellow on blue   # the frame",
              "x = 0x1E",      "y = white on red blinking", "z = lightgrey"};
  const ScreenImage image = ParseDesign(d.Text());
  EXPECT_EQ(At(image, 1, 1), (cs::ScreenCell{201, 0x1E}));
  EXPECT_EQ(At(image, 1, 2), (cs::ScreenCell{205, 0x1E}));
  EXPECT_EQ(At(image, 1, 4), (cs::ScreenCell{' ', 0x1E}));
  EXPECT_EQ(At(image, 1, 5), (cs::ScreenCell{'H', 0xCF}));
  EXPECT_EQ(At(image, 1, 7), (cs::ScreenCell{' ', 0x07}));
  EXPECT_EQ(At(image, 1, 8), (cs::ScreenCell{1, 0x07}));
  EXPECT_EQ(At(image, 2, 1), (cs::ScreenCell{' ', 0x07}));
  EXPECT_EQ(At(image, 25, 80), (cs::ScreenCell{'|', 0x07}));
}

struct FaultCase {
  const char* name;
  // Receives a valid design and breaks one thing in it, so the error can only come from that
  // change.
  std::function<void(DesignText&)> spoil;
  std::string message;  // a part of the error
};

class DesignFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The message is matched as a part of the whole, so the line number is checked only in the cases
// that spell it out. An exception of another type is not caught here and fails the test.
TEST_P(DesignFaultTest, IsReportedWithItsLine) {
  DesignText d;
  GetParam().spoil(d);
  try {
    ParseDesign(d.Text());
    FAIL() << "no error for " << GetParam().name;
  } catch (const DesignError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DesignFaultTest,
    ::testing::Values(
        FaultCase{"short row",
                  [](DesignText& d) { d.picture[6] = "|" + std::string(79, ' ') + "|"; },
                  "line 10: picture row 7 has 79 cells, not 80"},
        FaultCase{"no bars", [](DesignText& d) { d.colours[0] = std::string(80, '.'); },
                  "colour map row 1 must be written |<80 cells>|"},
        FaultCase{"rows missing", [](DesignText& d) { d.picture.resize(24); },
                  "picture row 25 must be written"},
        FaultCase{"no code page 437 form",
                  [](DesignText& d) { d.picture[1] = "|╭" + std::string(79, ' ') + "|"; },
                  "line 5: column 1: ╭ has no form in code page 437"},
        FaultCase{"key not in legend",
                  [](DesignText& d) { d.colours[2] = "|.q" + std::string(78, '.') + "|"; },
                  "column 2: the key q is not in the legend"},
        FaultCase{"unknown colour", [](DesignText& d) { d.legend = {". = pink on black"}; },
                  "\"pink\" is no colour"},
        FaultCase{"bright background", [](DesignText& d) { d.legend = {". = black on yellow"}; },
                  "a background is one of the first eight colours"},
        FaultCase{"attribute too big", [](DesignText& d) { d.legend = {". = 300"}; },
                  "an attribute is 0 to 255"},
        FaultCase{"key twice",
                  [](DesignText& d) {
                    // The two values differ, but it is the repeated key that must be refused.
                    d.legend = {". = 7", ". = 8"};
                  },
                  "the key . comes twice"},
        FaultCase{"stray words", [](DesignText& d) { d.legend = {". = grey on black please"}; },
                  "\"please\" is not understood"},
        FaultCase{"bad utf8",
                  [](DesignText& d) { d.picture[0] = "|\xC3" + std::string(79, ' ') + "|"; },
                  "not valid UTF-8"}),
    [](const ::testing::TestParamInfo<FaultCase>& param) {
      // GoogleTest allows only letters, digits and underscores in a parameter name, and each must
      // be unique. Only spaces are replaced here, so a new case's name must hold no other
      // punctuation.
      std::string name = param.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

// Every character and every attribute, character 0 included, in one picture.
ScreenImage EveryCellKind() {
  ScreenImage image{};
  for (int i = 0; i < cs::kCellCount; ++i) {
    // 37 is odd, so the first 256 cells already run through all 256 attributes. Adding i / 256
    // gives a character a new attribute each time it returns: character 0 has attribute 0 at cell
    // 0 and attribute 1 at cell 256.
    image[static_cast<size_t>(i)] = {static_cast<uint8_t>(i % 256),
                                     static_cast<uint8_t>((i * 37 + i / 256) % 256)};
  }
  return image;
}

TEST(Design, DumpAndCompileGiveTheSameImageBack) {
  const ScreenImage image = EveryCellKind();
  // Both lines of the comment need their own "# ", or the second would be read as part of the
  // design.
  const std::string design = FormatDesign(image, "two lines\nof comment");
  EXPECT_EQ(design.rfind("# two lines\n# of comment\n", 0), 0u);
  // Equality also demands that characters which look alike, such as 0 and the space, stay distinct
  // in the text form.
  EXPECT_EQ(ParseDesign(design), image);
  // A dumped design reads in colour words.
  EXPECT_NE(FormatDesign(ScreenImage{}).find(" = black on black  # 0\n"), std::string::npos);
}

TEST(ImageFile, HeaderThenTheCellsAndTheGameReadsItBack) {
  const ScreenImage image = EveryCellKind();
  const std::vector<uint8_t> bytes = EncodeImageFile(image);
  // 7 bytes of header and 25 * 80 cells of two bytes each.
  ASSERT_EQ(bytes.size(), 4007u);
  // The last two bytes are the length of the cell data, low byte first: 0x0FA0 = 4000.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7),
            (std::vector<uint8_t>{0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F}));
  EXPECT_EQ(bytes[7], image[0].character);
  EXPECT_EQ(bytes[8], image[0].attribute);
  EXPECT_EQ(DecodeImageFile(bytes), image);

  // mkdtemp writes the unique name over the X characters in place, so it needs the string's own
  // writable buffer.
  std::string folder = (fs::temp_directory_path() / "korvascr-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const fs::path path = fs::path(folder) / "KORVALEN.SCR";
  ASSERT_EQ(cs::WriteFileAtomically(path, bytes), "");
  // Starts zeroed, so it can equal the image only if the loader really filled it.
  ScreenImage loaded{};
  cs::LoadScreenImage(path.string(), loaded);
  EXPECT_EQ(loaded, image);
  fs::remove_all(folder);
}

TEST(ImageFile, DecodeRefusesWhatIsNoImageAndReadsNoMoreThanTheImageHolds) {
  EXPECT_THROW(DecodeImageFile({0xFD, 0, 0}), DesignError);
  // Eight bytes are enough for a header, so this one is refused for its content and not for its
  // length.
  EXPECT_THROW(DecodeImageFile({'p', 'i', 'c', 't', 'u', 'r', 'e', '!'}), DesignError);
  std::vector<uint8_t> shortened = EncodeImageFile(EveryCellKind());
  // The header is intact and still promises 4000 bytes, but only 93 follow it.
  shortened.resize(100);
  EXPECT_THROW(DecodeImageFile(shortened), DesignError);
  std::vector<uint8_t> longer = EncodeImageFile(EveryCellKind());
  longer[5] = 0xFF;  // the header claims more than 4000 bytes
  longer[6] = 0xFF;
  // Makes the file long enough to back the claimed 65535 bytes, so the decoder has to stop at the
  // image's own size. Any 0x55 taken into the cells would break the comparison.
  longer.resize(70000, 0x55);
  EXPECT_EQ(DecodeImageFile(longer), EveryCellKind());
}

// --- The shipped screens ---

ScreenImage Shipped(const char* design) {
  const auto bytes = cs::ReadFileBytes(fs::path(KORVALEN_SOURCE_DIR) / "data" / design);
  // Throws because GoogleTest's ASSERT macros work only in functions returning void; the exception
  // fails the calling test.
  if (!bytes) throw std::runtime_error(std::string("cannot read ") + design);
  return ParseDesign(std::string(bytes->begin(), bytes->end()));
}

std::string Text(const ScreenImage& image, int row, int column, int length) {
  std::string out;
  // These are raw code page 437 bytes, so comparing them with a literal works for plain ASCII text
  // only.
  for (int i = 0; i < length; ++i) out += static_cast<char>(At(image, row, column + i).character);
  return out;
}

bool IsBoxLine(uint8_t character) {
  // The range holds code page 437's single and double lines with their corners and junctions; 219,
  // the full block, lies just outside.
  return character >= 179 && character <= 218;
}

// Cells the game clears with attribute 0 must already look cleared: blanks on black.
void ExpectBlackBlanks(const ScreenImage& image, int top, int left, int bottom, int right,
                       const char* place) {
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      const cs::ScreenCell& cell = At(image, r, c);
      EXPECT_TRUE(cell.character == ' ' || cell.character == 0) << place << " at " << r << "," << c;
      // The mask keeps only the background bits, since a blank shows no foreground: 0x07 passes,
      // 0x1E leaves 0x10 and fails.
      EXPECT_EQ(cell.attribute & 0x70, 0) << place << " at " << r << "," << c;
    }
  }
}

void ExpectFramed(const ScreenImage& image, int top, int left, int bottom, int right,
                  const char* place) {
  // Both edges are inclusive and only the border is looked at. Any box character passes, so a
  // wrong corner piece goes unnoticed.
  for (int c = left; c <= right; ++c) {
    EXPECT_TRUE(IsBoxLine(At(image, top, c).character)) << place << " top at column " << c;
    EXPECT_TRUE(IsBoxLine(At(image, bottom, c).character)) << place << " bottom at column " << c;
  }
  for (int r = top; r <= bottom; ++r) {
    EXPECT_TRUE(IsBoxLine(At(image, r, left).character)) << place << " left at row " << r;
    EXPECT_TRUE(IsBoxLine(At(image, r, right).character)) << place << " right at row " << r;
  }
}

TEST(ShippedScreens, TheGameScreenLeavesEveryPlaceTheGameWritesFree) {
  const ScreenImage image = Shipped("game.design");
  ExpectBlackBlanks(image, 3, 19, 3, 59, "prompt line");
  ExpectBlackBlanks(image, 5, 18, 11, 59, "answers");
  ExpectBlackBlanks(image, 13, 18, 17, 59, "question");
  // Names of up to 9 characters centred on 23 to 53, and the score fields.
  ExpectBlackBlanks(image, 19, 18, 22, 59, "names and scores");
  ExpectBlackBlanks(image, 3, 10, 22, 10, "countdown bar");
  // This border encloses exactly the cells checked above, rows 3 to 22 of column 10.
  ExpectFramed(image, 2, 9, 23, 11, "countdown bar");
  ExpectBlackBlanks(image, 25, 1, 25, 80, "bottom row");

  // The spinner's values stand as the spinner draws them when it rests: light grey on black.
  const char* labels[18] = {" 100", " 250", " 100", " 500", " 100", " 750", " 250", " 100", "1000",
                            " 100", " 500", " 100", " 250", " 100", " 750", " 100", " 500", " 250"};
  for (int slot = 1; slot <= 18; ++slot) {
    // Slot 1 stands on row 4 and slot 18 on row 21, just inside the frame. Labels are padded on
    // the left to the full four cells.
    EXPECT_EQ(Text(image, slot + 3, 68, 4), labels[slot - 1]) << "slot " << slot;
    for (int c = 68; c <= 71; ++c) EXPECT_EQ(At(image, slot + 3, c).attribute, 7);
  }
  ExpectFramed(image, 3, 67, 22, 72, "spinner");

  // The question field holds the filler the game draws between questions.
  for (int c = 34; c <= 53; ++c) EXPECT_EQ(At(image, 24, c), (cs::ScreenCell{178, 0x4C})) << c;
}

TEST(ShippedScreens, TheTitleSaysWhatToDo) {
  const ScreenImage image = Shipped("title.design");
  std::string all;
  // The line break between rows keeps a phrase from matching across the end of one row and the
  // start of the next.
  for (int r = 1; r <= 25; ++r) all += Text(image, r, 1, 80) + "\n";
  EXPECT_NE(all.find("Hit any key"), std::string::npos);
  EXPECT_NE(all.find("F1 for help"), std::string::npos);
}

TEST(ShippedScreens, TheBuildCompiledTheDesigns) {
  for (auto [design, file] :
       {std::pair{"game.design", "KORVALEN.SCR"}, std::pair{"title.design", "KORVALEN.OPN"}}) {
    const auto bytes = cs::ReadFileBytes(fs::path(KORVALEN_GAME_DIR) / file);
    ASSERT_TRUE(bytes) << file;
    // Compares whole files byte for byte, so a design edited without building again fails here.
    EXPECT_EQ(*bytes, EncodeImageFile(Shipped(design))) << file;
  }
}

}  // namespace
}  // namespace korvascr
