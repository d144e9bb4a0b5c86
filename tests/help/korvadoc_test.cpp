// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/help/korvadoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::korvadoc {
namespace {

namespace fs = std::filesystem;
using namespace console::key;
using Lines = std::vector<std::string>;

// Checks the manual viewer from raw text to closed screen. Layout turns UTF-8 text into code page
// 437 lines of a given width, the candidate list decides where a manual is looked for, and loading
// takes the first readable file and lays it out. The viewer tests then script keys at given ticks
// on a virtual platform, let the viewer run until a closing key, and inspect the screen it leaves
// behind. The last tests read the manual in the source tree and hold it to the viewer's width and
// to a list of required topics.
struct LayoutCase {
  const char* name;
  std::string text;
  int width;
  Lines expect;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// Widths count characters of the finished line. With width 9, "aaa bbb ccc ddd" breaks at the last
// blank that fits, giving "aaa bbb", and the blank itself is dropped. A tab fills up to the next
// multiple of 8, so "a" is followed by 7 blanks. The literal holding \xAD is split before "b"
// because a hex escape would otherwise take the b as another digit.
const std::vector<LayoutCase> kLayoutCases = {
    {"LinesAsTheyAre", "one\ntwo\n", 78, {"one", "two"}},
    {"LastLineWithoutNewline", "one\ntwo", 78, {"one", "two"}},
    {"EmptyLinesKept", "a\n\n\nb\n", 78, {"a", "", "", "b"}},
    {"CarriageReturnsDropped", "one\r\ntwo\r\n", 78, {"one", "two"}},
    {"TrailingBlanksTrimmed", "one   \n", 78, {"one"}},
    {"TabsToTheNextEighthColumn", "a\tb\n\tc\n", 78, {"a       b", "        c"}},
    {"AccentsToCodePage437", "caf\xC3\xA9 \xC3\xBC\n", 78, {"caf\x82 \x81"}},
    {"BoxLinesToCodePage437", "\xE2\x94\x80\xE2\x95\x90\n", 78, {"\xC4\xCD"}},
    {"CharactersWithoutAFormBecomeQuestionMarks",
     "a\xE4\xB8\xAD"
     "b\x01\n",
     78,
     {"a?b?"}},
    {"BrokenUtf8BecomesQuestionMarks", "a\xC3z\n", 78, {"a?z"}},
    {"LongLinesWrapAtABlank", "aaa bbb ccc ddd\n", 9, {"aaa bbb", "ccc ddd"}},
    {"ALineOfExactlyTheWidthStays", "aaaa bbbb\n", 9, {"aaaa bbbb"}},
    {"AWordLongerThanTheWidthIsCut", "abcdefghijkl\n", 8, {"abcdefgh", "ijkl"}},
    {"WrappedLinesKeepTheIndentation", "  aaa bbb ccc\n", 9, {"  aaa bbb", "  ccc"}},
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, LaysOutTheText) {
  EXPECT_EQ(LayoutManual(GetParam().text, GetParam().width), GetParam().expect);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Manual, LayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Capitals alone are not enough: an indented file name is no heading, and a line without letters,
// such as a row of dashes, is none either.
TEST(HeadingTest, CapitalsAtTheFirstColumnWithoutSmallLetters) {
  EXPECT_TRUE(IsHeading("HOW TO PLAY"));
  EXPECT_TRUE(IsHeading("KEYS IN THE NAME FIELD (TEXTIN)"));
  EXPECT_FALSE(IsHeading("  KORVALEN.ANS"));
  EXPECT_FALSE(IsHeading("How to play"));
  EXPECT_FALSE(IsHeading("-----"));
  EXPECT_FALSE(IsHeading(""));
}

TEST(CandidatesTest, AGivenFileIsTheOnlyPlaceLooked) {
  EXPECT_EQ(ManualCandidates(fs::path("/x/my.txt"), "/game", "/bin"),
            std::vector<fs::path>{"/x/my.txt"});
}

TEST(CandidatesTest, TheCurrentFolderThenTheProgramsFolder) {
  EXPECT_EQ(ManualCandidates(std::nullopt, "/game", "/usr/bin"),
            (std::vector<fs::path>{"/game/KORVADOC.TXT", "/game/korvadoc.txt",
                                   "/usr/bin/KORVADOC.TXT", "/usr/bin/korvadoc.txt"}));
  // The trailing slash must not make the same folder count twice: two spellings in one folder give
  // 2 candidates, not 4. An empty program folder adds none.
  EXPECT_EQ(ManualCandidates(std::nullopt, "/game", "/game/").size(), 2u);
  EXPECT_EQ(ManualCandidates(std::nullopt, "/game", "").size(), 2u);
}

class ManualFilesTest : public ::testing::Test {
 protected:
  // The random suffix keeps test runs going on at the same time out of each other's folders;
  // clearing the folder first removes leftovers should a number come up again.
  ManualFilesTest() {
    dir = fs::temp_directory_path() / ("korvadoc_test_" + std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ManualFilesTest() override { fs::remove_all(dir); }
  void Write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  fs::path dir;
};

TEST_F(ManualFilesTest, TheFirstReadableFileIsTaken) {
  fs::create_directories(dir / "a" / "KORVADOC.TXT");  // a folder of that name is no manual
  Write(dir / "b.txt", "second\n");
  Write(dir / "c.txt", "third\n");
  const auto manual =
      LoadManual({dir / "missing.txt", dir / "a" / "KORVADOC.TXT", dir / "b.txt", dir / "c.txt"});
  // Stops the test here when nothing was loaded, because the next lines dereference the result.
  ASSERT_TRUE(manual);
  EXPECT_EQ(manual->path, dir / "b.txt");
  EXPECT_EQ(manual->lines, Lines{"second"});
}

TEST_F(ManualFilesTest, NoneReadableGivesNothing) {
  EXPECT_FALSE(LoadManual({dir / "missing.txt"}));
  EXPECT_FALSE(LoadManual({}));
}

TEST_F(ManualFilesTest, AMissingManualIsSaidOnScreenAndEndsWithStatus1) {
  console::VirtualPlatform platform;
  console::Console con{platform};
  platform.Press('x');  // typed before the message: it does not close it
  platform.PressAtTick(30, kEnter);
  const std::vector<fs::path> candidates{dir / "KORVADOC.TXT", dir / "korvadoc.txt"};
  EXPECT_EQ(RunKorvadoc(con, candidates), 1);
  // The clock stands at the tick of the Enter key, which proves that the message stayed up until
  // then and that the earlier x was discarded.
  EXPECT_EQ(platform.NowTick(), 30);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += platform.RowText(row) + "\n";
  EXPECT_NE(screen.find("The manual could not be found."), std::string::npos) << screen;
  // The screen holds code page 437 bytes, so the path is converted before the search; the message
  // text checked further down is searched for the path as it is.
  EXPECT_NE(screen.find(console::Utf8ToCp437((dir / "korvadoc.txt").string())), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Press any key"), std::string::npos);
  const std::string message = MissingManualMessage(candidates);
  EXPECT_NE(message.find((dir / "KORVADOC.TXT").string()), std::string::npos);
}

TEST_F(ManualFilesTest, AFoundManualIsShownAndClosedWithStatus0) {
  Write(dir / "KORVADOC.TXT", "THE MANUAL\nSome text.\n");
  console::VirtualPlatform platform;
  console::Console con{platform};
  platform.PressAtTick(5, 'q');
  EXPECT_EQ(RunKorvadoc(con, {dir / "KORVADOC.TXT"}), 0);
  // Text starts at row 2, column 2, because the frame takes the first row and column.
  EXPECT_EQ(platform.TextAt(2, 2, 10), "THE MANUAL");
  EXPECT_EQ(platform.TextAt(3, 2, 10), "Some text.");
}

// The viewer over a manual of 60 numbered lines.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    for (int i = 1; i <= 60; ++i) lines.push_back("Line " + std::to_string(i));
  }
  // Presses the keys one tick apart, then Esc; returns the top line shown before Esc.
  std::string TopAfter(const std::vector<console::KeyCode>& keys, const Lines& manual) {
    // Key ticks count from 1, which suits a clock still at its start; each test calls this once on
    // a fresh platform. Two Down keys fall on ticks 1 and 2 and Esc on tick 3. The screen is read
    // after the viewer has returned, so this relies on closing not clearing it.
    int64_t tick = 1;
    for (console::KeyCode k : keys) platform.PressAtTick(tick++, k);
    platform.PressAtTick(tick, kEsc);
    ViewManual(con, manual);
    return Trim(platform.TextAt(2, 2, 78));
  }
  // For a string of blanks the search returns npos, and npos + 1 wraps to 0, so the whole string
  // is erased and an empty screen row compares equal to "".
  static std::string Trim(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  console::VirtualPlatform platform;
  console::Console con{platform};
  Lines lines;
};

struct ScrollCase {
  const char* name;
  std::vector<console::KeyCode> keys;
  const char* top;
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

// 60 lines in a window of 22: the last top line is line 39; a page moves 21 lines.
const std::vector<ScrollCase> kScrollCases = {
    {"StartsAtTheTop", {}, "Line 1"},
    {"DownOneLine", {kDown, kDown}, "Line 3"},
    {"UpOneLine", {kDown, kDown, kUp}, "Line 2"},
    {"UpStopsAtTheTop", {kDown, kUp, kUp, kUp}, "Line 1"},
    {"PageDown", {kPgDn}, "Line 22"},
    {"SpacePagesDown", {' '}, "Line 22"},
    {"PageDownStopsAtTheEnd", {kPgDn, kPgDn, kPgDn}, "Line 39"},
    {"PageUp", {kEnd, kPgUp}, "Line 18"},
    {"PageUpStopsAtTheTop", {kDown, kDown, kPgUp}, "Line 1"},
    {"EndShowsTheLastPage", {kEnd}, "Line 39"},
    {"DownStopsAtTheEnd", {kEnd, kDown}, "Line 39"},
    {"HomeGoesBackToTheTop", {kEnd, kHome}, "Line 1"},
    {"OtherKeysDoNothing", {kDown, 'x', kF1, kLeft, kEnter, kF2}, "Line 2"},
};

// Takes the parameter through WithParamInterface, since ViewerTest already brings in the Test base
// and TestWithParam would add a second one.
class ScrollTest : public ViewerTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollTest, ShowsTheRightTopLine) {
  EXPECT_EQ(TopAfter(GetParam().keys, lines), GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Keys, ScrollTest, ::testing::ValuesIn(kScrollCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ViewerTest, QAndSmallQCloseItToo) {
  for (console::KeyCode close : {console::KeyCode{'Q'}, console::KeyCode{'q'}}) {
    // The clock carries over from the first pass, so the second key is placed relative to the
    // current tick.
    platform.PressAtTick(platform.NowTick() + 1, close);
    ViewManual(con, lines);  // returns: the script holds no further key
  }
  EXPECT_EQ(platform.PendingKeys(), 0u);
}

TEST_F(ViewerTest, AShortManualDoesNotScroll) {
  const Lines manual = {"One", "Two", "Three"};
  // Three lines fit in the window of 22, so the last top line is the first line and none of these
  // keys may move it.
  EXPECT_EQ(TopAfter({kEnd, kPgDn, kDown}, manual), "One");
  EXPECT_EQ(Trim(platform.TextAt(4, 2, 78)), "Three");
  EXPECT_EQ(Trim(platform.TextAt(5, 2, 78)), "");
  EXPECT_NE(platform.RowText(24).find(" Lines 1-3 of 3 "), std::string::npos);
}

TEST_F(ViewerTest, TheGamesLookFramedInGreyWithTheKeysBelow) {
  lines[0] = "HOW TO PLAY";
  // 78 characters are the 80 columns less the two sides of the frame. As the second line it lands
  // in row 3.
  lines[1] = std::string(78, 'w');
  // Called only to draw and close the viewer; the returned top line is not needed.
  TopAfter({}, lines);
  const auto& s = platform.Screen();
  auto cell = [&](int row, int column) {
    return s[static_cast<size_t>(console::CellIndex(row, column))];
  };
  // Attributes are background * 16 + foreground: 112 is black on grey (7 * 16 + 0) and 113 is blue
  // on grey. The characters are code page 437 line pieces: 218 and 217 are opposite corners, 179
  // is the upright side.
  EXPECT_EQ(cell(1, 1), (console::ScreenCell{218, 112}));
  EXPECT_EQ(cell(24, 80), (console::ScreenCell{217, 112}));
  EXPECT_EQ(cell(12, 1), (console::ScreenCell{179, 112}));
  EXPECT_EQ(cell(12, 80), (console::ScreenCell{179, 112}));
  EXPECT_NE(platform.RowText(1).find(" Korvalen manual "), std::string::npos);
  EXPECT_EQ(cell(2, 2).attribute, 113);  // a heading in blue
  EXPECT_EQ(cell(3, 2).attribute, 112);
  EXPECT_EQ(platform.TextAt(3, 2, 78), lines[1]);  // a full line fits between the frame's sides
  EXPECT_NE(platform.RowText(24).find(" Lines 1-22 of 60 "), std::string::npos);
  const std::string keys = platform.RowText(25);
  for (const char* k : {"PgUp", "PgDn", "Home", "End", "Esc", "Q"}) {
    EXPECT_NE(keys.find(k), std::string::npos) << k;
  }
  EXPECT_FALSE(platform.Cursor().visible);
}

TEST_F(ViewerTest, HeadingsStayGreyOnAMonochromeDisplay) {
  // Set before the viewer runs, so that the heading is drawn for this display: it gets 112 where a
  // colour display gets 113.
  platform.SetDisplayKind(console::DisplayKind::kMonochrome);
  lines[0] = "HOW TO PLAY";
  TopAfter({}, lines);
  EXPECT_EQ(platform.Screen()[static_cast<size_t>(console::CellIndex(2, 2))].attribute, 112);
}

// The manual that ships: it fits the viewer as written, and it covers what a player needs.
class ShippedManualTest : public ::testing::Test {
 protected:
  // A file that cannot be opened leaves the text empty instead of failing here. Binary mode keeps
  // carriage returns, which a test below looks for.
  ShippedManualTest() {
    std::ifstream in(fs::path(KORVALEN_SOURCE_DIR) / "data" / "manual.txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  std::string text;
};

TEST_F(ShippedManualTest, IsCodePage437TextThatFitsWithoutWrapping) {
  // Without this check an empty text would pass, as the loop would run zero times and both line
  // counts would be 0.
  ASSERT_FALSE(text.empty());
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    bool complete = false;
    // The converted text is thrown away; only the flag matters, which tells whether every
    // character had a code page 437 form.
    console::Utf8ToCp437(line, '?', &complete);
    EXPECT_TRUE(complete) << "line " << number << ": a character without a code page 437 form";
    EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << number;
    // Decoded characters are counted, not bytes: an accented letter takes two bytes in UTF-8 but
    // one cell on the screen.
    EXPECT_LE(console::DecodeUtf8(line).size(), 78u) << "line " << number << ": " << line;
  }
  // A wrapped line would add to the laid-out count, so equal counts mean that no line was split.
  EXPECT_EQ(LayoutManual(text).size(), static_cast<size_t>(number));
}

TEST_F(ShippedManualTest, DescribesTheInstalledGameAndWhereToReport) {
  for (const char* words : {"~/.local/share/korvalen", "XDG_DATA_HOME", "korvalen [OPTIONS]",
                            "holds a question file", "REPORTING A FAULT AND LENDING A HAND",
                            "korvalen --version", "TERM", "GNU General Public License"}) {
    // The search runs over the raw text, so a phrase broken across two lines of the manual counts
    // as absent.
    EXPECT_NE(text.find(words), std::string::npos) << words;
  }
  // How to build and play in the source tree is the README's alone.
  for (const char* words : {"scripts/", "build/", "./korvalen"}) {
    EXPECT_EQ(text.find(words), std::string::npos) << words;
  }
}

TEST_F(ShippedManualTest, CoversTheOptionsKeysFilesEnvironmentAndTheBankTool) {
  for (const char* word : {"NOSOUND",
                           "SOMESOUND",
                           "NOCOLOR",
                           "P:",
                           "KORVALEN.SCR",
                           "KORVALEN.OPN",
                           "KORVALEN.ANS",
                           "KORVALEN.QUE",
                           "KORVALEN.CFG",
                           "KORVALEN.WIN",
                           "KORVADOC.TXT",
                           "NO_COLOR",
                           "ESCDELAY",
                           "SDL_AUDIODRIVER",
                           "korvabank compile",
                           "korvabank dump",
                           "korvabank check",
                           "F1",
                           "F2",
                           "F5",
                           "Alt+N",
                           "Esc",
                           "Alt+C",
                           "Alt+R",
                           "Ctrl+Left",
                           "Ctrl+Right",
                           "Ctrl+End",
                           "Shift+Tab",
                           "Ins",
                           "Del",
                           "Backspace",
                           "PgUp",
                           "Home",
                           "korvadoc"}) {
    // The search is case-sensitive and accepts parts of longer words: KORVADOC.TXT does not
    // satisfy "korvadoc", but a longer word containing "Ins" would satisfy "Ins".
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace korvalen::korvadoc
