// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/textin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::console {
namespace {

// The game's own field: row 3, column 32, in black on light grey.
constexpr int kRow = 3;
// Columns count from 1. A field position is the cursor column less kColumn plus 1, so column 32 is
// position 1 and column 40 is position 9, just past a field of 8.
constexpr int kColumn = 32;
// 112 is 7 * 16 + 0: background 7 in the high four bits, foreground 0 in the low four.
constexpr int kColour = 112;
const std::string kEightBlanks(8, ' ');

// One run of the editor: the text and flags it starts with, the keys typed ahead, and what must be
// left afterwards. The defaulted members come last so that a case can stop after expectExit.
struct EditCase {
  const char* name;
  std::string text;
  int maxLength;
  // The keys must bring the edit to an end themselves, by a leaving key or by passing the last
  // cell, because the test sends nothing more.
  std::vector<KeyCode> keys;
  std::string expectText;
  // Blanks count too: TOM typed over eight blanks still has a used length of 8.
  int expectUsed;
  int expectPosition;  // the field cell the cursor is left on, 1 to maxLength + 1
  // 0 after Enter, Tab, Down, End or passing the last cell; 1 after Shift+Tab, Up, or Left at
  // position 1; 2 after Esc.
  int expectExit;
  int keysLeft = 0;  // keys typed after the one that left the field
  int numbersOnly = 0;
  int capsOn = 0;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EditCase.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

using namespace key;

// clang-format off
const std::vector<EditCase> kCases = {
    // The game's call: eight blanks in a field of 8, so the used length starts at 8.
    {"GameFieldEndLeavesAtOnce", kEightBlanks, 8, {kEnd, 'Z'}, kEightBlanks, 8, 9, 0, 1},
    {"GameFieldEndFromAMiddleCellLeaves", kEightBlanks, 8, {kRight, kRight, kEnd, 'Z'}, kEightBlanks, 8, 9, 0, 1},
    {"GameFieldRightOnTheLastCellLeaves", kEightBlanks, 8,
     {kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, 'Z'}, kEightBlanks, 8, 9, 0, 1},
    {"GameFieldInsDoesNothingWhileTheTextFillsTheField", kEightBlanks, 8, {kIns, 'X', 'Y', kEnter},
     "XY      ", 8, 3, 0},
    {"GameFieldInsWorksAfterDel", kEightBlanks, 8, {kDel, kIns, 'X', 'Y', kEnter}, "X       ", 8, 2, 0, 2},
    {"GameFieldInsWorksAfterCtrlEnd", kEightBlanks, 8, {kRight, kRight, kCtrlEnd, kHome, kIns, 'X', kEnter},
     "X  ", 3, 2, 0},
    {"GameFieldTomAndEnterKeepsFiveBlanks", kEightBlanks, 8, {'T', 'O', 'M', kEnter}, "TOM     ", 8, 4, 0},
    // Moving and typing past the text.
    {"RightRightXFromEmptyGivesTwoBlanksAndX", "", 8, {kRight, kRight, 'X', kEnter}, "  X", 3, 4, 0},
    {"TypedBlanksCountInTheUsedLength", "", 8, {' ', ' ', kEnter}, "  ", 2, 3, 0},
    {"RightPastTheLastCellOfAnEmptyField", "", 3, {kRight, kRight, kRight, 'Z'}, "", 0, 4, 0, 1},
    {"TypingIntoTheLastCellLeavesWithoutEnter", "", 3, {'A', 'B', 'C', kEnter}, "ABC", 3, 4, 0, 1},
    {"OverwritingTheLastCellLeaves", "AB", 3, {kEnd, 'C', kEnter}, "ABC", 3, 4, 0, 1},
    {"EndOnAShorterTextStopsAfterIt", "AB", 8, {kEnd, kEnter}, "AB", 2, 3, 0},
    {"HomeGoesToTheFirstCell", "ABC", 8, {kEnd, kHome, 'X', kEnter}, "XBC", 3, 2, 0},
    // Left and the ways out.
    {"LeftAtPositionOneLeavesWithCode1", "AB", 8, {kLeft, 'Z'}, "AB", 2, 1, 1, 1},
    {"LeftInsideTheFieldMovesBack", "AB", 8, {kRight, kRight, kLeft, kEnter}, "AB", 2, 2, 0},
    {"TabLeavesWithCode0", "AB", 8, {kRight, kTab, 'Z'}, "AB", 2, 2, 0, 1},
    {"DownLeavesWithCode0", "AB", 8, {kDown, 'Z'}, "AB", 2, 1, 0, 1},
    {"ShiftTabLeavesWithCode1", "AB", 8, {kRight, kShiftTab, 'Z'}, "AB", 2, 2, 1, 1},
    {"UpLeavesWithCode1", "AB", 8, {kUp, 'Z'}, "AB", 2, 1, 1, 1},
    {"EscLeavesWithCode2AndKeepsTheEdits", "AB", 8, {'X', kEsc, 'Z'}, "XB", 2, 2, 2, 1},
    // Words.
    {"CtrlRightOnTheLastWordDoesNotMove", "AB CD", 8, {kRight, kRight, kRight, kCtrlRight, kEnter}, "AB CD", 5, 4, 0},
    {"CtrlRightGoesToTheNextWord", "AB  CD", 8, {kCtrlRight, kEnter}, "AB  CD", 6, 5, 0},
    {"CtrlRightOverTrailingBlanksDoesNotMove", "AB  ", 8, {kCtrlRight, kEnter}, "AB  ", 4, 1, 0},
    {"CtrlLeftGoesToTheFirstLetterOfEachWord", "AB CD", 8, {kEnd, kCtrlLeft, 'X', kHome, kEnd, kCtrlLeft, kCtrlLeft, 'Y', kEnter},
     "YB XD", 5, 2, 0},
    {"CtrlLeftFromInsideAWord", "ABC", 8, {kRight, kRight, kCtrlLeft, kEnter}, "ABC", 3, 1, 0},
    {"CtrlLeftOverLeadingBlanksStopsAtPosition1", "  AB", 8, {kEnd, kCtrlLeft, kCtrlLeft, kCtrlLeft, kEnter},
     "  AB", 4, 1, 0},
    // Deleting.
    {"BackspaceAtPosition1DoesNothing", "AB", 8, {kBackspace, kEnter}, "AB", 2, 1, 0},
    {"BackspaceDeletesTheCharacterBeforeTheCursor", "ABCD", 8, {kRight, kRight, kBackspace, kEnter}, "ACD", 3, 2, 0},
    {"BackspacePastTheTextOnlyMoves", "AB", 8, {kRight, kRight, kRight, kRight, kBackspace, kEnter}, "AB", 2, 4, 0},
    {"DelRemovesTheCharacterUnderTheCursor", "ABCD", 8, {kRight, kDel, kEnter}, "ACD", 3, 2, 0},
    {"DelPastTheTextDoesNothing", "AB", 8, {kEnd, kDel, kEnter}, "AB", 2, 3, 0},
    {"CtrlEndCutsFromTheCursorOn", "ABCD", 8, {kRight, kCtrlEnd, kEnter}, "A", 1, 2, 0},
    {"CtrlEndPastTheTextDoesNothing", "AB", 8, {kEnd, kCtrlEnd, kEnter}, "AB", 2, 3, 0},
    // Insert mode.
    {"InsertInTheMiddle", "ABCD", 8, {kRight, kIns, 'X', 'Y', kEnter}, "AXYBCD", 6, 4, 0},
    {"InsTwiceGoesBackToOverwrite", "ABC", 8, {kIns, kIns, 'X', kEnter}, "XBC", 3, 2, 0},
    {"InsertModeEndsWhenTheCursorPassesTheText", "AB", 8, {kIns, kRight, kRight, kLeft, 'X', kEnter}, "AX", 2, 3, 0},
    {"InsertThatFillsTheFieldLeaves", "ABC", 4, {kIns, 'X', kEnter}, "XABC", 4, 2, 0, 1},
    {"InsRefusedOnAFullField", "ABCD", 4, {kIns, 'X', kEnter}, "XBCD", 4, 2, 0},
    // Restore and clear.
    {"AltRRestoresTheCallersText", "ABC", 8, {'X', 'Y', kDel, kAltR, kEnter}, "ABC", 3, 1, 0},
    {"AltREndsInsertMode", "ABC", 8, {kIns, 'X', kAltR, 'Y', kEnter}, "YBC", 3, 2, 0},
    {"AltCEmptiesTheField", "ABC", 8, {kRight, kAltC, kEnter}, "", 0, 1, 0},
    {"AltCThenTyping", "ABC", 8, {kIns, kAltC, 'Z', kEnter}, "Z", 1, 2, 0},
    // Characters.
    {"NumbersOnlyRefusesALetter", "", 4, {'1', 'a', '2', kEnter}, "12", 2, 3, 0, 0, 1},
    {"CapsOnTurnsSmallLettersToCapitals", "", 8, {'a', 'z', '1', '{', kEnter}, "AZ1{", 4, 5, 0, 0, 0, 1},
    {"CharactersAbove127AreTyped", "", 8, {0x81, 0xE1, 0xFF, kEnter}, "\x81\xE1\xFF", 3, 4, 0},
    {"KeysWithoutAnEffectAreIgnored", "AB", 8, {kF5, 1, 31, kAltN, kPgUp, 'X', kEnter}, "XB", 2, 2, 0},
};
// clang-format on

class TextinTest : public ::testing::TestWithParam<EditCase> {
 protected:
  TextinTest() {
    // Dots around the field show that nothing outside it is written.
    con.WriteText(std::string(80, '.'), kRow, 1, 7);
    // TEXTIN gets no row or column as arguments: the field begins where the cursor stands, so this
    // must come before the edit.
    con.MoveCursor(kRow, kColumn);
  }
  // Counts by taking the keys out, so a second call would give 0.
  int KeysLeft() {
    int n = 0;
    while (!con.PollKey().empty()) ++n;
    return n;
  }
  VirtualPlatform platform;
  Console con{platform};
};

TEST_P(TextinTest, LeavesTextPositionAndExitCode) {
  const EditCase& c = GetParam();
  // The keys go in before the call, since TEXTIN returns only once the edit is over.
  platform.Type(c.keys);
  std::string text = c.text;
  // No case expects -1, so an exit code that TEXTIN failed to set would show.
  int exitCode = -1;
  TEXTIN(con, text, c.maxLength, c.numbersOnly, c.capsOn, exitCode, kColour, 3, {});

  EXPECT_EQ(text, c.expectText);
  EXPECT_EQ(static_cast<int>(text.size()), c.expectUsed);
  EXPECT_EQ(con.CursorRow(), kRow);
  // After End in the full game field the cursor is in column 40, and 40 - 32 + 1 gives position 9.
  EXPECT_EQ(con.CursorColumn() - kColumn + 1, c.expectPosition);
  EXPECT_EQ(exitCode, c.expectExit);
  // This catches a key read too many: when an insert fills the field, the Enter typed after it
  // must still be waiting.
  EXPECT_EQ(KeysLeft(), c.keysLeft);

  // The field on screen holds the text padded with blanks, in the field's colour, and no more.
  std::string padded = c.expectText;
  // The expected text is at most maxLength long, so this only adds blanks: "AB" in a field of 8
  // gets six.
  padded.resize(static_cast<size_t>(c.maxLength), ' ');
  // TextAt and Screen read what the platform was last shown, so the console's state has to be
  // presented first.
  con.Present();
  EXPECT_EQ(platform.TextAt(kRow, kColumn, c.maxLength), padded);
  for (int i = 0; i < c.maxLength; ++i) {
    EXPECT_EQ(platform.Screen()[CellIndex(kRow, kColumn + i)].attribute, kColour)
        << "cell " << i + 1;
  }
  // The cells on either side must still hold the dots written by the fixture's constructor.
  EXPECT_EQ(platform.TextAt(kRow, kColumn - 1, 1), ".");
  EXPECT_EQ(platform.TextAt(kRow, kColumn + c.maxLength, 1), ".");
  // Leaving: the cursor hidden, in the overwrite shape.
  EXPECT_FALSE(con.cursor().visible);
  EXPECT_EQ(con.cursor().firstScanLine, 6);
  EXPECT_EQ(con.cursor().lastScanLine, 7);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, TextinTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

class TextinFieldTest : public ::testing::Test {
 protected:
  // The cursor is placed once per test. An edit moves it, so a test that edits twice has to put it
  // back in between.
  TextinFieldTest() { con.MoveCursor(kRow, kColumn); }
  // Runs the editor on the game's field with the keys typed ahead; F2 takes a snapshot of the
  // cursor.
  std::string Edit(std::string text, const std::vector<KeyCode>& keys, int numbersOnly = 0) {
    platform.Type(keys);
    TextinHooks hooks;
    // F2 calls this hook in the middle of the edit, which lets a test see the cursor's shape at a
    // chosen point between keys.
    hooks.toggleSound = [&] { snapshots.push_back(con.cursor()); };
    // The exit code goes to the fixture's member, where the test can read it after Edit has
    // returned the text.
    TEXTIN(con, text, 8, numbersOnly, 0, exitCode, kColour, 3, hooks);
    return text;
  }
  VirtualPlatform platform;
  Console con{platform};
  int exitCode = -1;
  std::vector<CursorState> snapshots;
};

TEST_F(TextinFieldTest, ATextLongerThanTheFieldReturnsAtOnceUntouched) {
  con.WriteText("........", kRow, kColumn, 7);
  con.Present();
  // Taken after Present, so the dots are already counted and a further show could only come from a
  // change made by TEXTIN.
  const int shows = platform.ShowCount();
  platform.Type({'X', kEnter});
  std::string text = "ABCDEFGHI";
  // Starts at 2 so that the 0 expected below must have been set by TEXTIN.
  exitCode = 2;
  TEXTIN(con, text, 8, 0, 0, exitCode, kColour, 3, {});
  EXPECT_EQ(text, "ABCDEFGHI");
  EXPECT_EQ(exitCode, 0);
  con.Present();
  EXPECT_EQ(platform.ShowCount(), shows);  // nothing drawn, the cursor untouched
  EXPECT_EQ(con.CursorColumn(), kColumn);
  EXPECT_EQ(platform.PendingKeys(), 2u);
}

TEST_F(TextinFieldTest, TheFieldIsShownWithAnUnderlineCursorBeforeTheFirstKeyIsWaitedFor) {
  // The keys are timed instead of typed ahead, so the editor really has to wait. The hook then
  // looks at the platform without calling Present, which proves that TEXTIN showed the field
  // itself before it blocked.
  platform.PressAtTick(10, kF2);
  platform.PressAtTick(20, kEnter);
  std::string text = "AB";
  TextinHooks hooks;
  hooks.toggleSound = [&] {
    EXPECT_EQ(platform.NowTick(), 10);  // it blocked until the key came
    EXPECT_EQ(platform.TextAt(kRow, kColumn, 8), "AB      ");
    // Cell 8 lies beyond "AB", so the colour has to cover the blank part of the field too.
    EXPECT_EQ(platform.Screen()[CellIndex(kRow, kColumn + 7)].attribute, kColour);
    const CursorState shown = platform.Cursor();
    EXPECT_TRUE(shown.visible);
    EXPECT_EQ(shown.column, kColumn);
    EXPECT_EQ(shown.firstScanLine, 6);
    EXPECT_EQ(shown.lastScanLine, 7);
  };
  TEXTIN(con, text, 8, 0, 0, exitCode, kColour, 3, hooks);
  EXPECT_EQ(platform.NowTick(), 20);
  EXPECT_EQ(exitCode, 0);
}

// The first and last scan lines expected for each cursor shape on one kind of display.
struct ShapeCase {
  DisplayKind kind;
  int underlineFirst, underlineLast, blockFirst, blockLast;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << (c.kind == DisplayKind::kColour ? "colour" : "monochrome");
}

// WithParamInterface adds the parameter to the existing fixture, so Edit and the snapshots can be
// used here as well.
class TextinShapeTest : public TextinFieldTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TextinShapeTest, InsertModeShowsABlockAndOverwriteAnUnderline) {
  const ShapeCase& c = GetParam();
  // The console already exists at this point, so the shape has to follow the display kind in force
  // during the edit, not one read at construction.
  platform.SetDisplayKind(c.kind);
  // Ins on, Ins off, Ins on again, then the cursor passes the text and insert mode ends.
  Edit("AB", {kF2, kIns, kF2, kIns, kF2, kIns, kF2, kEnd, kF2, kEnter});
  // Stops the test here if a snapshot is missing or extra, since the loop below indexes block by
  // snapshot.
  ASSERT_EQ(snapshots.size(), 5u);
  // One entry per F2: at the start, after each of the three Ins keys, and after End has put the
  // cursor on position 3, past "AB".
  const std::vector<bool> block = {false, true, false, true, false};
  for (size_t i = 0; i < snapshots.size(); ++i) {
    EXPECT_EQ(snapshots[i].firstScanLine, block[i] ? c.blockFirst : c.underlineFirst) << i;
    EXPECT_EQ(snapshots[i].lastScanLine, block[i] ? c.blockLast : c.underlineLast) << i;
    EXPECT_TRUE(snapshots[i].visible);
  }
}

INSTANTIATE_TEST_SUITE_P(Displays, TextinShapeTest,
                         ::testing::Values(ShapeCase{DisplayKind::kColour, 6, 7, 0, 7},
                                           ShapeCase{DisplayKind::kMonochrome, 12, 13, 0, 13}),
                         [](const auto& p) {
                           return p.param.kind == DisplayKind::kColour ? "Colour" : "Monochrome";
                         });

TEST_F(TextinFieldTest, LeavingFromInsertModeRestoresTheUnderline) {
  // Seven letters and the inserted X fill the field of 8, so the editor leaves without Enter while
  // insert mode is still on.
  EXPECT_EQ(Edit("ABCDEFG", {kIns, 'X'}), "XABCDEFG");
  EXPECT_EQ(exitCode, 0);
  EXPECT_FALSE(con.cursor().visible);
  EXPECT_EQ(con.cursor().firstScanLine, 6);
}

TEST_F(TextinFieldTest, AltRPutsTheCursorOnTheFirstCellInOverwriteMode) {
  // Right and the inserted X give "AXBC" with the cursor on cell 3; Alt+R must undo the text, the
  // position and the insert mode together.
  EXPECT_EQ(Edit("ABC", {kRight, kIns, 'X', kAltR, kF2, kEnter}), "ABC");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].column, kColumn);
  EXPECT_EQ(snapshots[0].firstScanLine, 6);
  EXPECT_TRUE(snapshots[0].visible);
}

TEST_F(TextinFieldTest, NumbersOnlyRefusalSoundsTheShortTune) {
  // The expected notes come from a second console on its own platform, so that playing them adds
  // nothing to the log under test.
  VirtualPlatform reference;
  Console referenceConsole{reference};
  referenceConsole.PlayMusic("L16O3EC");
  std::vector<uint32_t> expected;
  for (const SpeakerSpan& s : reference.SpeakerLog()) expected.push_back(s.freqHz);
  ASSERT_EQ(expected.size(), 2u);

  // The x is refused without moving the cursor, so the 2 lands right after the 1.
  EXPECT_EQ(Edit("", {'1', 'x', '2', kEnter}, 1), "12");
  std::vector<uint32_t> heard;
  for (const SpeakerSpan& s : platform.SpeakerLog()) heard.push_back(s.freqHz);
  EXPECT_EQ(heard, expected);
}

TEST_F(TextinFieldTest, DigitsAreNotRefused) {
  EXPECT_EQ(Edit("", {'0', '9', kEnter}, 1), "09");
  EXPECT_TRUE(platform.SpeakerLog().empty());
}

TEST_F(TextinFieldTest, F1ShowsTheCallersTopicAndPutsTheCursorBack) {
  platform.Type({'A', kF1, 'B', kF2, 'C', kEnter});
  std::vector<int> topics;
  int toggles = 0;
  TextinHooks hooks;
  // The hooks draw elsewhere and move and hide the cursor, as the help page and the label do.
  hooks.help = [&](int topic) {
    topics.push_back(topic);
    con.WriteText("help", 10, 1, 7);
    // If TEXTIN did not put the cursor back after the hook, the B typed next would be out of
    // place.
    con.MoveCursor(10, 5);
    con.SetCursorVisible(false);
  };
  hooks.toggleSound = [&] {
    ++toggles;
    con.WriteText("Sound OFF", 25, 71, 15);
    con.MoveCursor(25, 80);
  };
  std::string text(8, ' ');
  // The topic is 7 here and 3 in the other calls, so a fixed topic number would not pass.
  TEXTIN(con, text, 8, 0, 0, exitCode, kColour, 7, hooks);
  EXPECT_EQ(text, "ABC     ");
  EXPECT_EQ(topics, std::vector<int>{7});
  EXPECT_EQ(toggles, 1);
  // Three letters from column 32 leave the cursor in column 35; F1 and F2 take up no cell.
  EXPECT_EQ(con.CursorColumn(), kColumn + 3);
  EXPECT_EQ(con.CursorRow(), kRow);
}

TEST_F(TextinFieldTest, WithoutHooksF1AndF2DoNothing) {
  // Edit sets only toggleSound, so F1 finds no help hook here; the call below passes no hooks at
  // all and tries F2.
  EXPECT_EQ(Edit("AB", {kF1, 'X', kEnter}), "XB");
  std::string text = "AB";
  platform.Type({kF2, 'Y', kEnter});
  // The first edit left the cursor on the second cell, and the next field would otherwise start
  // there.
  con.MoveCursor(kRow, kColumn);
  TEXTIN(con, text, 8, 0, 0, exitCode, kColour, 3, {});
  EXPECT_EQ(text, "YB");
}

TEST_F(TextinFieldTest, KeysTypedAheadOfTheFieldAreKept) {
  platform.Type({'A', 'B'});
  con.PauseTicks(3);  // the keys wait in the keyboard buffer
  // Enter comes at tick 9, well after the letters, so the edit has to take both from the buffer
  // and then wait for it.
  platform.PressAtTick(9, kEnter);
  std::string text;
  TEXTIN(con, text, 8, 0, 0, exitCode, kColour, 3, {});
  EXPECT_EQ(text, "AB");
  EXPECT_EQ(platform.NowTick(), 9);
}

TEST_F(TextinFieldTest, AZeroWidthFieldLeavesAtOnce) {
  platform.Type({'A'});
  std::string text;
  // An empty text is not too long for a width of 0, yet there is no cell to type in, so TEXTIN
  // returns before reading the A.
  TEXTIN(con, text, 0, 0, 0, exitCode, kColour, 3, {});
  EXPECT_EQ(text, "");
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(platform.PendingKeys(), 1u);
}

}  // namespace
}  // namespace korvalen::console
