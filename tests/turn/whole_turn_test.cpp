// SPDX-License-Identifier: GPL-3.0-or-later
// A whole turn from the spinner to the end of the turn, driven by keys at their ticks, in the order
// the game loop calls the steps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "game/turn/end_turn.h"
#include "game/turn/question_turn.h"
#include "game/turn/spinner.h"
#include "support/fixture_game.h"

namespace korvalen {
namespace {

namespace key = console::key;
using console::CellIndex;
using console::ScreenImage;

// The game screen a turn starts from: names on row 20, the row-24 filler, the sound label.
void PrepareStartScreen(testing::FixtureGame& g) {
  auto& con = g.console;
  con.WriteText("Ann", 20, 22, 15);
  con.WriteText("Bob", 20, 32, 15);
  con.WriteText(std::string(20, static_cast<char>(178)), 24, 34, 76);
  con.WriteText("Sound ON ", 25, 71, 15);
  con.SaveRegion(1, 1, 25, 80, g.game.savedGameScreen);
}

// True when ESC ended the game.
bool PlayTurn(Game& game) {
  auto& con = game.console;
  con.RestoreRegion(1, 1, 25, 80, game.savedGameScreen);
  if (RunSpinner(game)) return true;
  con.RestoreRegion(1, 1, 25, 80, game.savedGameScreen);
  ShowAnswers(game);
  PreviewAnswers(game);
  ShowQuestion(game);
  if (RunCountdown(game)) return true;
  EndTurn(game);
  return false;
}

struct TurnCase {
  const char* name;
  SoundMode mode;
  std::vector<std::pair<int64_t, console::KeyCode>> keys;
  bool escaped;
  int16_t spinValue;
  int16_t score;
  bool revealed;
  int64_t endTick;  // -1: not checked (the fanfare ends inside a tick)
  std::set<uint32_t> sounds;
};

TEST(WholeTurnTest, FromTheSpinnerToTheEndOfTheTurn) {
  // Sound on: the spinner stops at tick 72 when its key comes at tick 18 (250 points), the answers
  // stand from tick 90, the question from 147, and the countdown starts at 161. The first record
  // asked is record 2, whose right answer is C.
  const std::vector<TurnCase> cases = {
      {"correct in second 3, typed small",
       SoundMode::kOn,
       {{18, ' '}, {161 + 38 + 5, 'c'}},
       false,
       250,
       240,
       false,
       -1,
       {200, 400, 349, 294, 587, 523}},
      {"correct, clicks only",
       SoundMode::kClicksOnly,
       {{18, ' '}, {161 + 38 + 5, 'C'}},
       false,
       250,
       240,
       false,
       204 + 2 + 18 + 24,
       {200, 400}},
      {"correct, sound off: no beep before the countdown",
       SoundMode::kOff,
       {{18, ' '}, {159 + 38 + 5, 'C'}},
       false,
       250,
       240,
       false,
       202 + 18 + 24,
       {}},
      {"wrong, then the reveal",
       SoundMode::kOn,
       {{36, 'x'}, {200, 'A'}, {260, key::kF5}, {300, 'x'}},
       false,
       1000,
       0,
       true,
       300,
       {200, 400, 100}},
      {"time up, no reveal",
       SoundMode::kOn,
       {{4, key::kF1}, {600, ' '}},
       false,
       500,
       0,
       false,
       600,
       {200, 400}},
      {"ESC in the countdown",
       SoundMode::kOn,
       {{18, ' '}, {185, key::kEsc}},
       true,
       250,
       0,
       false,
       185,
       {200, 400}},
      {"ESC in the spinner", SoundMode::kOn, {{4, key::kEsc}}, true, -1, 0, false, 4, {200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    PrepareStartScreen(g);
    g.game.state.soundMode = c.mode;
    g.game.state.spinValue = -1;
    g.game.turnStartScore = -7;
    for (const auto& [tick, k] : c.keys) g.platform.PressAtTick(tick, k);
    const ScreenImage startScreen = g.game.savedGameScreen;
    g.platform.KeepShownScreens(true);

    EXPECT_EQ(PlayTurn(g.game), c.escaped);
    EXPECT_EQ(g.game.state.spinValue, c.spinValue);
    EXPECT_EQ(g.game.state.playerScores[1], c.score);
    if (c.endTick >= 0) {
      EXPECT_EQ(g.platform.NowTick(), c.endTick);
    }
    EXPECT_EQ(g.platform.PendingKeys(), 0u);
    std::set<uint32_t> sounds;
    for (const auto& span : g.platform.SpeakerLog()) sounds.insert(span.freqHz);
    EXPECT_EQ(sounds, c.sounds);

    bool revealShown = false;
    for (const auto& screen : g.platform.ShownScreens()) {
      std::string row7;
      for (int column = 20; column < 20 + 22; ++column) {
        row7 += static_cast<char>(screen[static_cast<size_t>(CellIndex(7, column))].character);
      }
      if (row7 == "The correct answer is:") revealShown = true;
    }
    EXPECT_EQ(revealShown, c.revealed);

    if (c.escaped) {
      EXPECT_EQ(g.game.turnStartScore, -7);
      EXPECT_EQ(g.game.savedGameScreen, startScreen);
      continue;
    }
    EXPECT_EQ(g.game.turnStartScore, 0);
    // The turn ends on the screen the next one starts from.
    EXPECT_EQ(g.console.cells(), g.game.savedGameScreen);
    const std::string score = std::to_string(c.score);
    EXPECT_EQ(testing::CellText(g.console, 21, 19, 6), std::string(6 - score.size(), ' ') + score);
    EXPECT_EQ(testing::CellText(g.console, 25, 1, 8), "Round  1");
    EXPECT_EQ(testing::CellText(g.console, 25, 71, 9),
              c.mode == SoundMode::kOn ? "Sound ON " : "Sound OFF");
    EXPECT_EQ(testing::CellText(g.console, 20, 22, 3), "Ann");
    for (int row = 3; row <= 22; ++row) {
      EXPECT_EQ(g.console.cells()[CellIndex(row, 10)].character, ' ');
      EXPECT_EQ(g.console.cells()[CellIndex(row, 68)].character, 0);  // the spinner is gone
    }
    for (int row : {3, 7, 8, 9, 10, 14, 15, 16}) {
      EXPECT_EQ(testing::CellText(g.console, row, 20, 36), std::string(36, ' ')) << row;
    }
  }
}

TEST(WholeTurnTest, TwoPlayersInARow) {
  testing::FixtureGame g;
  g.game.state.playerCount = 2;
  g.game.state.playerNames[2] = "Bob";
  g.game.state.soundMode = SoundMode::kOff;
  PrepareStartScreen(g);

  // Ann: spinner key at tick 2 (slot 10, 100 points); the countdown starts at tick 56 + 18 + 57 +
  // 12 = 143; "C" at once.
  g.platform.PressAtTick(2, 'x');
  g.platform.PressAtTick(143, 'C');
  ASSERT_FALSE(PlayTurn(g.game));
  EXPECT_EQ(g.game.state.playerScores[1], 100);
  const int64_t bobStarts = g.platform.NowTick();
  EXPECT_EQ(bobStarts, 143 + 18 + 24);

  // Bob: record 3, whose answer is A; his small "a" in the preview arrives as a capital now that
  // the first countdown switched Caps Lock on. Key after 9 fast steps: 250 points.
  g.game.state.currentPlayer = 2;
  g.game.state.questionPosition = 2;
  g.platform.PressAtTick(bobStarts + 18, ' ');
  g.platform.PressAtTick(bobStarts + 72 + 18 + 20, 'a');
  ASSERT_FALSE(PlayTurn(g.game));
  EXPECT_EQ(g.game.state.spinValue, 250);
  EXPECT_EQ(g.game.state.playerScores[2], 250);
  EXPECT_EQ(g.game.recordNumber, 3);

  const ScreenImage& saved = g.game.savedGameScreen;
  auto text = [&](int row, int column, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) {
      out += static_cast<char>(saved[static_cast<size_t>(CellIndex(row, column + i))].character);
    }
    return out;
  };
  EXPECT_EQ(text(21, 19, 6), "   100");
  EXPECT_EQ(text(21, 29, 6), "   250");
  EXPECT_EQ(text(20, 32, 3), "Bob");
}

}  // namespace
}  // namespace korvalen
