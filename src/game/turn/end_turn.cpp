// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/end_turn.h"

#include <string>

#include "console/keys.h"
#include "game/core/sound_cues.h"
#include "game/turn/question_turn.h"

namespace korvalen {

namespace {
constexpr int kScoreRow = 21;
constexpr int kScoreColour = 14;  // yellow on black

// The player's six-cell score field on row 21.
int ScoreColumn(int player) {
  return 19 + 10 * (player - 1);
}
}  // namespace

void EndTurn(Game& game) {
  auto& con = game.console;
  GameState& s = game.state;

  // The row-24 bar covers the turn's "Question" label again.
  if (s.monoDisplay) {
    con.SetColor(15, 0);
  } else {
    con.SetColor(12, 4);
  }
  con.MoveCursor(24, 34);
  con.PrintText(std::string(18, static_cast<char>(178)));

  // Every value from the old score to the new one, without a pause; the last one stays. Each is
  // shown as it is written, so the score is seen running up.
  const int player = s.currentPlayer;
  const int score = s.playerScores[static_cast<size_t>(player)];
  for (int v = game.turnStartScore; v <= score; ++v) {
    con.WriteNumber(console::IntegerText(v), "##,###", kScoreColour, kScoreColour, kScoreRow,
                    ScoreColumn(player));
    con.Present();
  }

  if (s.newGame) {
    // The first turn of a further game: the previous game's round label and scores go.
    con.WriteText(std::string(9, ' '), 25, 1, kScoreColour);
    con.FillRegion(kScoreRow, 19, kScoreRow, 56, kScoreColour);
    s.newGame = false;
    return;
  }

  con.FillRegion(7, 19, 10, 58, 0);
  con.FillRegion(14, 19, 16, 58, 0);

  // Only a key read while the offer stands can lead to the reveal.
  console::KeyCode key = 0;
  if (score == game.turnStartScore) {
    con.SetColor(15, 0);
    con.MoveCursor(8, 20);
    con.PrintText("F5 for correct answer", true);
    con.MoveCursor(9, 20);
    con.PrintText("or any other key to continue", true);
    key = con.WaitKey();
    if (key == console::key::kF2) ToggleSound(game);
    con.FillRegion(7, 19, 10, 58, 0);
  }

  con.SaveRegion(1, 1, 25, 80, game.savedGameScreen);
  if (key == console::key::kF5) RevealAnswer(game);
}

void RevealAnswer(Game& game) {
  auto& con = game.console;
  console::ScreenImage covered{};
  con.SaveRegion(1, 1, 25, 80, covered);

  ShowQuestion(game);
  con.SetColor(15, 0);
  const char letter = game.question.answerLetter;
  if (letter >= 'A' && letter <= 'D') {
    con.MoveCursor(7, 20);
    con.PrintText("The correct answer is:");
    con.MoveCursor(8, 20);
    con.PrintText(std::string(1, letter) + ". " +
                  game.question.answerTexts[static_cast<size_t>(letter - 'A')]);
  } else {
    // A damaged record: say so rather than name an answer it does not have.
    con.MoveCursor(7, 20);
    con.PrintText("The record names no valid answer.");
  }
  con.MoveCursor(10, 25);
  con.PrintText("Hit any key to continue");

  const SoundMode before = game.state.soundMode;
  if (con.WaitKey() == console::key::kF2) ToggleSound(game);

  con.RestoreRegion(1, 1, 25, 80, covered);
  // The screen put back still shows the label from before F2; the label follows the sound, here
  // and in the screen the next turn starts from.
  if (game.state.soundMode != before) {
    WriteSoundLabel(game, game.state.soundMode == SoundMode::kOn);
    for (int column = 71; column <= 79; ++column) {
      const auto i = static_cast<size_t>(console::CellIndex(25, column));
      game.savedGameScreen[i] = con.cells()[i];
    }
  }
}

}  // namespace korvalen
