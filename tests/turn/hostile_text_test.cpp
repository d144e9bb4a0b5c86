// SPDX-License-Identifier: GPL-3.0-or-later
// Every byte 0-255 in a question and in an answer reaches the screen as that byte, its code page
// 437 glyph: the answers, the question, and the reveal show the texts exactly as the question file
// holds them, control codes included.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "game/turn/end_turn.h"
#include "game/turn/question_turn.h"
#include "platforms/virtual/virtual_platform.h"
#include "support/fixture_game.h"

namespace korvalen {
namespace {

using testing::FixtureQuestion;

// Keeps every screen it shows.
class Recording : public console::VirtualPlatform {
 public:
  void show(const console::ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    screens.push_back(cells);
  }
  std::vector<console::ScreenImage> screens;
};

std::string CellsAt(const console::ScreenImage& screen, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += static_cast<char>(
        screen[static_cast<size_t>(console::CellIndex(row, column + i))].character);
  }
  return out;
}

// Bytes first, first + 1, ... (mod 256) in the 108 cells of the question lines and the 96 of the
// answers; three records between them hold every byte in both.
FixtureQuestion AllBytesQuestion(int record, char letter) {
  FixtureQuestion q;
  for (size_t line = 0; line < 3; ++line) {
    for (int i = 0; i < 36; ++i) {
      q.lines[line] += static_cast<char>((record * 108 + static_cast<int>(line) * 36 + i) % 256);
    }
  }
  for (size_t a = 0; a < 4; ++a) {
    for (int i = 0; i < 24; ++i) {
      q.answers[a] += static_cast<char>((record * 96 + static_cast<int>(a) * 24 + i) % 256);
    }
  }
  q.letter = letter;
  return q;
}

TEST(HostileText, EveryByteOfAQuestionAndAnAnswerIsDrawnAsItsGlyph) {
  const std::vector<FixtureQuestion> bank = {AllBytesQuestion(0, 'A'), AllBytesQuestion(1, 'C'),
                                             AllBytesQuestion(2, 'D')};
  testing::TempFolder folder;
  folder.WriteFile(kQuestionFile, testing::QuestionFileBytes(bank));
  std::vector<bool> questionBytes(256, false);
  std::vector<bool> answerBytes(256, false);
  for (int record = 1; record <= 3; ++record) {
    Recording platform;
    console::Console console(platform);
    Game game(console, folder.path());
    game.bank.questionCount = 3;
    for (size_t i = 1; i <= 3; ++i) game.bank.questionOrder[i] = static_cast<float>(i);
    game.state.soundMode = SoundMode::kOff;
    game.state.playerNames[1] = "Ann";
    game.state.currentPlayer = 1;
    game.state.questionPosition = static_cast<int16_t>(record);
    const FixtureQuestion& q = bank[static_cast<size_t>(record - 1)];

    ShowAnswers(game);
    ShowQuestion(game);
    console.Present();
    const console::ScreenImage& shown = platform.Screen();
    for (int a = 0; a < 4; ++a) {
      EXPECT_EQ(CellsAt(shown, 7 + a, 23, 24), q.answers[static_cast<size_t>(a)]) << record;
      for (char c : q.answers[static_cast<size_t>(a)]) answerBytes[static_cast<uint8_t>(c)] = true;
    }
    for (int line = 0; line < 3; ++line) {
      EXPECT_EQ(CellsAt(shown, 14 + line, 20, 36), q.lines[static_cast<size_t>(line)]) << record;
      for (char c : q.lines[static_cast<size_t>(line)])
        questionBytes[static_cast<uint8_t>(c)] = true;
    }
    // Nothing else of the screen was touched by a byte of the texts: row 3 holds the prompt line
    // and the rows between stand blank.
    EXPECT_EQ(CellsAt(shown, 12, 1, 80), std::string(80, '\0'));

    // The reveal prints the right answer at the cursor, which moves on one cell per byte; the key
    // that closes it comes once it waits (after the question and its pause).
    platform.PressAtTick(platform.NowTick() + 20, ' ');
    platform.screens.clear();
    RevealAnswer(game);
    // The screen that stood while the reveal waited for its key.
    const auto waited = std::find_if(
        platform.screens.begin(), platform.screens.end(),
        [](const auto& s) { return CellsAt(s, 10, 25, 23) == "Hit any key to continue"; });
    ASSERT_NE(waited, platform.screens.end());
    const console::ScreenImage& reveal = *waited;
    const size_t right = static_cast<size_t>(q.letter - 'A');
    EXPECT_EQ(CellsAt(reveal, 8, 20, 27), std::string(1, q.letter) + ". " + q.answers[right]);
    EXPECT_EQ(CellsAt(reveal, 8, 47, 1), std::string(1, '\0'));
  }
  EXPECT_EQ(std::count(questionBytes.begin(), questionBytes.end(), true), 256);
  EXPECT_EQ(std::count(answerBytes.begin(), answerBytes.end(), true), 256);
}

}  // namespace
}  // namespace korvalen
