// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/end_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "game/questions/question_bank.h"
#include "game/turn/question_turn.h"
#include "support/fixture_game.h"

namespace korvalen {
namespace {

namespace key = console::key;
using console::CellIndex;
using console::ScreenCell;
using console::ScreenImage;

// Reads a stored screen image rather than the live console and returns raw character codes. A cell
// that nothing has written yields '\0', not a space, so a match against spaces also proves that
// the cells were blanked on purpose.
std::string ShownText(const ScreenImage& screen, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += static_cast<char>(screen[static_cast<size_t>(CellIndex(row, column + i))].character);
  }
  return out;
}

// The offer and the reveal are wiped before EndTurn returns, so the live console can't tell
// whether they appeared. Callers turn on KeepShownScreens before EndTurn, and the search then
// finds text that stood on at least one kept screen.
bool AnyShown(const testing::PollCountingPlatform& platform, int row, int column,
              const std::string& text) {
  for (const auto& screen : platform.ShownScreens()) {
    if (ShownText(screen, row, column, static_cast<int>(text.size())) == text) return true;
  }
  return false;
}

// A score as the six-cell field "##,###" shows it.
std::string Field(int value) {
  std::string digits = std::to_string(value);
  // One comma is enough for values from 0 to 99,999, the range this helper accepts: "1000" gets it
  // at index 1. A seventh character would make the unsigned 6 - digits.size() below wrap around.
  if (digits.size() > 3) digits.insert(digits.size() - 3, 1, ',');
  return std::string(6 - digits.size(), ' ') + digits;
}

// The game screen at the end of a countdown: names, old scores, round label, sound label, the
// answers, the question and the "Question" label on row 24.
void SetUpTurnScreen(testing::FixtureGame& g) {
  auto& con = g.console;
  con.WriteText("Ann", 20, 22, 15);
  con.WriteText("   120", 21, 29, 14);  // player 2's score stays
  // ShowAnswers later writes its 12-cell "Question" label over columns 34 to 45 of this bar, so
  // finding code 178 there after a turn shows that the bar was drawn again.
  con.WriteText(std::string(20, static_cast<char>(178)), 24, 34, 76);
  con.WriteText("Sound ON ", 25, 71, 15);
  LoadQuestion(g.game);
  g.game.state.soundMode = SoundMode::kOn;
  con.SetColor(15, 0);
  ShowAnswers(g.game);
  ShowQuestion(g.game);
  // ShowAnswers took 18 ticks and ShowQuestion 14 with its beep. Dropping the log and setting the
  // clock back to 0 lets the tests count key times and sounds from this point.
  g.platform.ClearSpeakerLog();
  g.platform.SetNowNs(0);
}

class EndTurnTest : public ::testing::Test {
 protected:
  EndTurnTest() { SetUpTurnScreen(f); }
  testing::FixtureGame f;
  Game& game = f.game;
};

// Rebuilds the sequence of values in the score field from the kept screens and compares it with
// every integer from the old score to the new one. For 500 to 1000 that is 501 entries, the old
// score included.
TEST_F(EndTurnTest, CountUpShowsEveryValueAndEndsOnTheNewScore) {
  struct Case {
    int16_t player;
    int16_t from;
    int16_t to;
    const char* last;
  };
  const std::vector<Case> cases = {
      {1, 500, 1000, " 1,000"},
      {4, 9900, 10000, "10,000"},
      {3, 0, 240, "   240"},
      {1, 1995, 2005, " 2,005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    testing::FixtureGame g;
    SetUpTurnScreen(g);
    g.game.state.currentPlayer = c.player;
    g.game.state.playerCount = 4;
    g.game.turnStartScore = c.from;
    g.game.state.playerScores[static_cast<size_t>(c.player)] = c.to;
    g.platform.KeepShownScreens(true);
    EXPECT_NO_THROW(EndTurn(g.game));  // points were made: no offer, no wait
    // The score fields start ten columns apart: player 1 at 19, player 4 at 49.
    const int column = 19 + 10 * (c.player - 1);
    std::vector<std::string> seen;
    for (const auto& screen : g.platform.ShownScreens()) {
      const std::string text = ShownText(screen, 21, column, 6);
      // Passes over screens from before the field was first drawn, where its six cells still hold
      // code 0. The one-character string is needed: a plain "\0" literal would be read as an empty
      // set, and such screens would count as drawn.
      if (text.find_first_not_of(std::string(1, '\0')) == std::string::npos) continue;
      if (c.player == 2 && text == "   120") continue;
      // Several screens may show the same value, so equal neighbours are merged; a value that
      // comes back later still fails the comparison.
      if (seen.empty() || seen.back() != text) seen.push_back(text);
    }
    std::vector<std::string> expected;
    for (int v = c.from; v <= c.to; ++v) expected.push_back(Field(v));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(testing::CellText(g.console, 21, column, 6), c.last);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(g.console.cells()[CellIndex(21, column + i)].attribute, 14);
    }
    EXPECT_EQ(g.platform.NowTick(), 0);
  }
}

TEST_F(EndTurnTest, FromFiveHundredToOneThousandOnlyTheLastValueHasAComma) {
  game.turnStartScore = 500;
  game.state.playerScores[1] = 1000;
  f.platform.KeepShownScreens(true);
  EndTurn(game);
  int withComma = 0;
  for (const auto& screen : f.platform.ShownScreens()) {
    // Counts screens, not distinct values. 500 to 999 have no comma, so a result of 1 means the
    // final score was presented exactly once.
    if (ShownText(screen, 21, 19, 6).find(',') != std::string::npos) ++withComma;
  }
  EXPECT_EQ(withComma, 1);
  EXPECT_EQ(testing::CellText(f.console, 21, 19, 6), " 1,000");
  EXPECT_EQ(testing::CellText(f.console, 21, 29, 6), "   120");  // another player's score stays
}

// Whether the offer appears depends on the gain alone. The key that answers it then decides
// between a reveal (F5), a sound toggle (F2) and simply moving on; ESC and F1 have no special
// meaning here.
TEST_F(EndTurnTest, RevealIsOfferedOnlyAfterATurnWithoutPoints) {
  struct Case {
    const char* name;
    int16_t from;
    int16_t to;
    std::vector<console::KeyCode> keys;  // at ticks 5, 40, ...
    SoundMode mode;
    bool offered;
    bool revealed;
    // F2 swaps kOn and kOff but leaves kClicksOnly alone. That case keeps the label "Sound ON "
    // because SetUpTurnScreen drew it while the sound was on.
    SoundMode modeAfter;
    const char* labelAfter;
  };
  const std::vector<Case> cases = {
      {"points made", 300, 545, {}, SoundMode::kOn, false, false, SoundMode::kOn, "Sound ON "},
      {"any key", 300, 300, {'x'}, SoundMode::kOn, true, false, SoundMode::kOn, "Sound ON "},
      {"F5", 300, 300, {key::kF5, 'x'}, SoundMode::kOn, true, true, SoundMode::kOn, "Sound ON "},
      {"F2 toggles",
       300,
       300,
       {key::kF2},
       SoundMode::kOn,
       true,
       false,
       SoundMode::kOff,
       "Sound OFF"},
      {"F2, sound off",
       0,
       0,
       {key::kF2},
       SoundMode::kOff,
       true,
       false,
       SoundMode::kOn,
       "Sound ON "},
      {"F2, clicks only",
       0,
       0,
       {key::kF2},
       SoundMode::kClicksOnly,
       true,
       false,
       SoundMode::kClicksOnly,
       "Sound ON "},
      {"ESC", 300, 300, {key::kEsc}, SoundMode::kOn, true, false, SoundMode::kOn, "Sound ON "},
      {"F1", 300, 300, {key::kF1}, SoundMode::kOn, true, false, SoundMode::kOn, "Sound ON "},
      {"a gain of nothing",
       100,
       100,
       {'q'},
       SoundMode::kOn,
       true,
       false,
       SoundMode::kOn,
       "Sound ON "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    SetUpTurnScreen(g);
    g.game.state.soundMode = c.mode;
    g.game.turnStartScore = c.from;
    g.game.state.playerScores[1] = c.to;
    int64_t tick = 5;
    for (console::KeyCode k : c.keys) {
      g.platform.PressAtTick(tick, k);
      // The gap lets a second key arrive once the reveal is waiting. After F5 at tick 5,
      // ShowQuestion alone runs to tick 19, and keys typed meanwhile are thrown away; tick 40 is
      // past that.
      tick += 35;
    }
    g.platform.KeepShownScreens(true);
    EXPECT_NO_THROW(EndTurn(g.game));
    EXPECT_EQ(AnyShown(g.platform, 8, 20, "F5 for correct answer"), c.offered);
    EXPECT_EQ(AnyShown(g.platform, 9, 20, "or any other key to continue"), c.offered);
    EXPECT_EQ(AnyShown(g.platform, 7, 20, "The correct answer is:"), c.revealed);
    EXPECT_EQ(g.game.state.soundMode, c.modeAfter);
    EXPECT_EQ(testing::CellText(g.console, 25, 71, 9), c.labelAfter);
    // Every scheduled key must have been used, so in the F5 case the reveal did wait for a key of
    // its own.
    EXPECT_EQ(g.platform.PendingKeys(), 0u);
    EXPECT_TRUE(g.platform.ProgramsRun().empty());
    // The offer is gone, and the screen is the one the next turn starts from.
    for (int row = 7; row <= 10; ++row) {
      EXPECT_EQ(testing::CellText(g.console, row, 19, 40), std::string(40, ' '));
    }
    EXPECT_EQ(g.console.cells(), g.game.savedGameScreen);
  }
}

// EndTurn wipes the offer from the console without presenting the result, so the platform's last
// screen still has the offer while the console is already blank there.
TEST_F(EndTurnTest, TheOfferStandsInWhiteOnBlack) {
  game.turnStartScore = 300;
  game.state.playerScores[1] = 300;
  f.platform.PressAtTick(5, 'x');
  EndTurn(game);
  // The last screen shown is the one the offer waited on.
  const auto& shown = f.platform.Screen();
  EXPECT_EQ(ShownText(shown, 8, 20, 21), "F5 for correct answer");
  EXPECT_EQ(ShownText(shown, 9, 20, 28), "or any other key to continue");
  EXPECT_EQ(shown[CellIndex(8, 20)].attribute, 15);
  EXPECT_EQ(shown[CellIndex(9, 47)].attribute, 15);
  EXPECT_EQ(ShownText(shown, 14, 19, 40), std::string(40, ' '));  // the question went first
  EXPECT_EQ(ShownText(shown, 7, 19, 40), std::string(40, ' '));
  EXPECT_EQ(f.console.CurrentAttribute(), 15);
}

TEST_F(EndTurnTest, KeysTypedBeforeTheOfferAreThrownAway) {
  game.turnStartScore = 300;
  game.state.playerScores[1] = 300;
  // This key is in the queue before EndTurn starts. Were it kept, it would answer the offer and
  // bring up the reveal.
  f.platform.Press(key::kF5);  // during the count-up
  f.platform.PressAtTick(3, 'x');
  f.platform.KeepShownScreens(true);
  EndTurn(game);
  EXPECT_FALSE(AnyShown(f.platform, 7, 20, "The correct answer is:"));
  EXPECT_EQ(f.platform.NowTick(), 3);
}

TEST_F(EndTurnTest, RevealShowsTheQuestionAndAnswerThenPutsTheScreenBack) {
  game.turnStartScore = 300;
  game.state.playerScores[1] = 300;
  f.platform.PressAtTick(5, key::kF5);
  f.platform.PressAtTick(10, 'q');  // while the question goes up: thrown away
  f.platform.PressAtTick(40, key::kEsc);
  EndTurn(game);
  // Tick 40 is the ESC. Had the 'q' from tick 10 been kept, the reveal would have closed earlier.
  EXPECT_EQ(f.platform.NowTick(), 40);
  // The reveal waited on this screen.
  const auto& shown = f.platform.Screen();
  EXPECT_EQ(ShownText(shown, 7, 20, 22), "The correct answer is:");
  EXPECT_EQ(ShownText(shown, 8, 20, 27), "C. " + testing::Padded("Nine", 24));
  EXPECT_EQ(ShownText(shown, 10, 25, 23), "Hit any key to continue");
  EXPECT_EQ(shown[CellIndex(8, 20)].attribute, 15);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(ShownText(shown, 14 + b, 20, 36),
              game.question.questionLines[static_cast<size_t>(b)]);
  }
  // ShowQuestion's beep, right after F5.
  ASSERT_EQ(f.platform.SpeakerLog().size(), 1u);
  EXPECT_EQ(f.platform.SpeakerLog()[0].freqHz, 400u);
  EXPECT_EQ(f.platform.SpeakerLog()[0].StartTick(), 5);
  // Afterwards the screen is the end-of-turn screen again.
  EXPECT_EQ(f.console.cells(), game.savedGameScreen);
  EXPECT_EQ(testing::CellText(f.console, 7, 19, 40), std::string(40, ' '));
  EXPECT_EQ(testing::CellText(f.console, 14, 19, 40), std::string(40, ' '));
}

TEST_F(EndTurnTest, F2OnTheRevealTogglesTheSoundAndClosesIt) {
  game.turnStartScore = 300;
  game.state.playerScores[1] = 300;
  f.platform.PressAtTick(5, key::kF5);
  f.platform.PressAtTick(40, key::kF2);
  // A second game plays the same turn but leaves the offer with 'x', which gives the saved screen
  // of a turn without a reveal or a sound toggle to compare with.
  const ScreenImage before = [&] {
    testing::FixtureGame g;
    SetUpTurnScreen(g);
    g.game.turnStartScore = 300;
    g.game.state.playerScores[1] = 300;
    g.platform.PressAtTick(5, 'x');
    EndTurn(g.game);
    return g.game.savedGameScreen;
  }();
  EndTurn(game);
  EXPECT_EQ(game.state.soundMode, SoundMode::kOff);
  // The label follows the sound, on the screen and in the screen the next turn starts from; every
  // other cell is as before the reveal.
  EXPECT_EQ(testing::CellText(f.console, 25, 71, 9), "Sound OFF");
  EXPECT_EQ(f.console.cells(), game.savedGameScreen);
  int differing = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const auto i = static_cast<size_t>(CellIndex(row, column));
      if (f.console.cells()[i] == before[i]) continue;
      ++differing;
      EXPECT_EQ(row, 25);
      EXPECT_GE(column, 77);  // "ON " became "OFF"
    }
  }
  // "Sound " fills columns 71 to 76 and the "O" at 77 is common to both labels, so just columns 78
  // ("N" to "F") and 79 (blank to "F") differ.
  EXPECT_EQ(differing, 2);
}

TEST_F(EndTurnTest, ARecordWithoutAValidLetterIsRevealedAsSuch) {
  // Valid letters are the capitals A to D. The list tries the next letter, a small one, a blank
  // and both ends of the byte range. A small letter in a record is not taken as its capital,
  // unlike one typed as an answer.
  for (char letter : {'E', 'a', ' ', '\0', '\xff'}) {
    SCOPED_TRACE(static_cast<int>(letter));
    auto bank = testing::SmallBank();
    bank[1].letter = letter;
    testing::FixtureGame g(bank);
    SetUpTurnScreen(g);
    ASSERT_EQ(g.game.question.answerLetter, letter);
    g.game.turnStartScore = 0;
    g.game.state.playerScores[1] = 0;
    g.platform.PressAtTick(5, key::kF5);
    g.platform.PressAtTick(40, 'x');
    EndTurn(g.game);
    const auto& shown = g.platform.Screen();
    EXPECT_EQ(ShownText(shown, 7, 20, 33), "The record names no valid answer.");
    EXPECT_EQ(ShownText(shown, 8, 19, 40), std::string(40, ' '));
    EXPECT_EQ(ShownText(shown, 10, 25, 23), "Hit any key to continue");
    EXPECT_EQ(g.console.cells(), g.game.savedGameScreen);
  }
}

TEST_F(EndTurnTest, SavedScreenHoldsNothingOfTheTurnButTheBarAndScore) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono);
    testing::FixtureGame g;
    SetUpTurnScreen(g);
    // Set after the bar was drawn with attribute 76, so the 15 expected below must come from a
    // fresh drawing and not from kept cells.
    g.game.state.monoDisplay = mono;
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.spinValue = 250;
    // Second 2 runs from tick 19 to 38, so one penalty has been taken: 250 - 5 = 245, on a score
    // of 0.
    g.platform.PressAtTick(30, 'C');  // the right answer, in the second second
    // RunCountdown has to go first: it notes the score at the start of the turn and adds the gain,
    // the two values EndTurn compares.
    ASSERT_FALSE(RunCountdown(g.game));
    EndTurn(g.game);
    const ScreenImage& saved = g.game.savedGameScreen;
    EXPECT_EQ(ShownText(saved, 3, 19, 39), std::string(39, ' '));
    for (int row = 3; row <= 22; ++row) {
      EXPECT_EQ(saved[CellIndex(row, 10)], (ScreenCell{' ', 0})) << row;
    }
    for (int row : {7, 8, 9, 10, 14, 15, 16}) {
      for (int column = 19; column <= 58; ++column) {
        EXPECT_EQ(saved[CellIndex(row, column)], (ScreenCell{' ', 0})) << row << "," << column;
      }
    }
    for (int column = 34; column <= 51; ++column) {
      EXPECT_EQ(saved[CellIndex(24, column)],
                (ScreenCell{178, static_cast<uint8_t>(mono ? 15 : 76)}));
    }
    EXPECT_EQ(ShownText(saved, 21, 19, 6), "   245");
    EXPECT_EQ(ShownText(saved, 21, 29, 6), "   120");
    EXPECT_EQ(ShownText(saved, 20, 22, 3), "Ann");
    EXPECT_EQ(ShownText(saved, 25, 1, 8), "Round  1");
    // The sound mode is kOff by now, yet the label still reads as set-up drew it: a turn with
    // points does not redraw it.
    EXPECT_EQ(ShownText(saved, 25, 71, 9), "Sound ON ");
    EXPECT_EQ(saved, g.console.cells());
  }
}

// With newGame set, EndTurn takes a path that ignores the scores: no gain, a drop and a gain all
// lead to the same wipe, and the saved screen stays untouched.
TEST_F(EndTurnTest, NewGameOnlyWipesTheOldScoresAndRoundLabel) {
  struct Case {
    int16_t from;
    int16_t score;
  };
  for (const auto& c : {Case{0, 0}, Case{2500, 0}, Case{0, 40}}) {
    SCOPED_TRACE(c.from);
    testing::FixtureGame g;
    SetUpTurnScreen(g);
    g.console.WriteText(" 2,500   1,250", 21, 19, 14);
    // The X sits right behind the nine cells of the round label and marks where the wipe has to
    // stop.
    g.console.WriteText("Round 10 X", 25, 1, 7);
    g.game.state.newGame = true;
    g.game.turnStartScore = c.from;
    g.game.state.playerScores[1] = c.score;
    // A mark that would be lost if EndTurn saved the screen on this path.
    g.game.savedGameScreen[0] = ScreenCell{'S', 9};
    const ScreenImage savedBefore = g.game.savedGameScreen;
    EXPECT_NO_THROW(EndTurn(g.game));  // no offer, no wait
    EXPECT_FALSE(g.game.state.newGame);
    for (int column = 19; column <= 56; ++column) {
      EXPECT_EQ(g.console.cells()[CellIndex(21, column)], (ScreenCell{' ', 14})) << column;
    }
    for (int column = 1; column <= 9; ++column) {
      EXPECT_EQ(g.console.cells()[CellIndex(25, column)], (ScreenCell{' ', 14})) << column;
    }
    EXPECT_EQ(g.console.cells()[CellIndex(25, 10)].character, 'X');
    EXPECT_EQ(g.console.cells()[CellIndex(21, 57)].character, 0);
    EXPECT_EQ(g.game.savedGameScreen, savedBefore);
    EXPECT_EQ(g.platform.NowTick(), 0);
    // Only the score row and the round label change: the answers are not cleared here.
    EXPECT_EQ(testing::CellText(g.console, 7, 20, 3), "A. ");
  }
}

}  // namespace
}  // namespace korvalen
