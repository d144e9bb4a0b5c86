// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/results/finish_game.h"

#include <string_view>

#include "console/keys.h"
#include "game/core/exit_screen.h"
#include "game/core/sound_cues.h"
#include "game/help/trivhelp.h"
#include "game/questions/question_bank.h"
#include "game/results/high_scores.h"

namespace korvalen {

namespace {

constexpr HelpTopic kPlayAgainHelp = 5;
constexpr HelpTopic kExitHelp = 6;

// The winner box in the middle of the game screen and the exit box below it, yellow on blue.
constexpr int kBoxColour = 30;
constexpr int kPlayAgainColour = 31;  // white on blue
constexpr int kDoubleLine = 2;

// After the winner is named, the question waits a second; the table stands two seconds before a
// further game, and a little over one before the closing screen.
constexpr int kWinnerPauseTicks = 18;
constexpr int kTablePauseTicks = 36;
constexpr int kLeavePauseTicks = 24;

enum class Answer { kYes, kNo };

// Beeps, then waits for Y or N (either case). ESC gives escAnswer; F1 shows the help page and F2
// switches the sound, and either asks again with a new beep. Other keys are ignored without a beep.
Answer Ask(Game& game, HelpTopic topic, Answer escAnswer) {
  for (;;) {
    PromptBeep(game);
    for (bool askAgain = false; !askAgain;) {
      // Waits without spinning and keeps keys typed ahead, as polling until a key comes would.
      const console::KeyCode key = game.console.NextKey();
      switch (key) {
        case 'Y':
        case 'y':
          return Answer::kYes;
        case 'N':
        case 'n':
          return Answer::kNo;
        case console::key::kEsc:
          return escAnswer;
        case console::key::kF1:
          ShowHelp(game.console, topic);
          askAgain = true;
          break;
        case console::key::kF2:
          ToggleSound(game);
          askAgain = true;
          break;
        default:
          break;
      }
    }
  }
}

void WriteCentred(Game& game, std::string_view text, int row, int colour) {
  game.console.WriteText(text, row, console::CentredColumn(text), colour);
}

// The highest score wins; of equal highest scores the lowest player number. 0 when none is above 0.
int Winner(const GameState& state) {
  int winner = 0;
  int best = 0;
  for (int p = 1; p <= 4; ++p) {
    if (state.playerScores[static_cast<size_t>(p)] > best) {
      winner = p;
      best = state.playerScores[static_cast<size_t>(p)];
    }
  }
  return winner;
}

void StartFurtherGame(Game& game, bool recordScores) {
  if (recordScores) {
    UpdateHighScores(game);
    game.console.PauseTicks(kTablePauseTicks);
  }
  game.state.newGame = true;
  PrepareFurtherGame(game);
}

[[noreturn]] void Leave(Game& game) {
  console::Console& con = game.console;
  SaveQuestionPosition(game);
  // The closing screen's background: light grey above, black from row 21.
  con.FillRegion(1, 1, 20, 80, 112);
  con.FillRegion(21, 1, 25, 80, 15);
  UpdateHighScores(game);
  con.PauseTicks(kLeavePauseTicks);
  PromptBeep(game);
  ShowExitScreen(game);
}

}  // namespace

void FinishGame(Game& game) {
  console::Console& con = game.console;
  const int winner = Winner(game.state);
  // Nobody above 0: no winner to name and no table to show before a further game.
  const bool anyScore = winner != 0;

  if (anyScore) {
    con.DrawFrame(10, 25, 16, 55, kDoubleLine, kBoxColour);
    con.FillRegion(11, 26, 15, 54, kBoxColour);
    WriteCentred(game, "And the winner is", 12, kBoxColour);
    WriteCentred(game, game.state.playerNames[static_cast<size_t>(winner)], 13, kBoxColour);
    PromptBeep(game);
    con.PauseTicks(kWinnerPauseTicks);
    WriteCentred(game, "Play again (Y/N)", 14, kPlayAgainColour);
    if (Ask(game, kPlayAgainHelp, Answer::kNo) == Answer::kYes) {
      StartFurtherGame(game, true);
      return;
    }
  }

  con.DrawFrame(19, 25, 23, 55, kDoubleLine, kBoxColour);
  con.FillRegion(20, 26, 22, 54, kBoxColour);
  con.WriteText("Exit to DOS (Y/N)?", 21, 31, kBoxColour);
  if (Ask(game, kExitHelp, Answer::kYes) == Answer::kYes) Leave(game);
  // Staying on after all: the finished game's scores are recorded as on the play-again way.
  StartFurtherGame(game, anyScore);
}

}  // namespace korvalen
