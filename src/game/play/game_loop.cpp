// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/game_loop.h"

#include <string>

#include "console/textin.h"
#include "game/core/exit_screen.h"
#include "game/core/sound_cues.h"
#include "game/help/trivhelp.h"
#include "game/questions/question_bank.h"
#include "game/results/finish_game.h"
#include "game/turn/end_turn.h"
#include "game/turn/question_turn.h"
#include "game/turn/spinner.h"

namespace korvalen {

namespace {
using console::key::kAltN;
using console::key::kEsc;
using console::key::kF1;
using console::key::kF2;

// Character 178, the dark shade block of code page 437, fills the question-number field.
const std::string kFieldFiller(20, '\xB2');

bool IsKey(console::KeyCode key, char upper) {
  return key == upper || key == upper + 32;
}

// The column at which player p's name starts: centred on column 23, 33, 43 or 53.
int NameColumn(int player, const std::string& name) {
  return console::CentredAround(23 + 10 * (player - 1), static_cast<int>(name.size()));
}

void PrintName(Game& game, int player) {
  console::Console& con = game.console;
  const std::string& name = game.state.playerNames[static_cast<size_t>(player)];
  con.SetColor(15, 0);
  con.MoveCursor(20, NameColumn(player, name));
  con.PrintText(name);
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

void AskSound(Game& game) {
  console::Console& con = game.console;
  GameState& s = game.state;
  if (s.soundMode == SoundMode::kOn) {
    con.MoveCursor(3, 20);
    con.SetColor(15, 0);
    con.PrintText("Do you want the sound on (Y/N)?");
    for (;;) {
      PromptBeep(game);
      const console::KeyCode key = con.WaitKey();
      if (IsKey(key, 'Y')) {
        s.soundMode = SoundMode::kOn;
        break;
      }
      if (IsKey(key, 'N')) {
        s.soundMode = SoundMode::kOff;
        break;
      }
      if (key == kF1) ShowHelp(con, 1);  // the page puts the screen back
      if (key == kEsc) LeaveGame(game, 15);
      // F2 is no toggle here: like any other key it only brings the beep again.
    }
  }
  if (s.soundMode != SoundMode::kClicksOnly) WriteSoundLabel(game, s.soundMode == SoundMode::kOn);
  con.WriteText(std::string(39, ' '), 3, 19, 0);
}

void EnterPlayers(Game& game) {
  console::Console& con = game.console;
  GameState& s = game.state;
  if (!s.playerNames[1].empty()) {
    // A name preset on the command line: one player, no prompts, no beep.
    s.playerCount = 1;
    PrintName(game, 1);
  } else {
    for (;;) {
      con.MoveCursor(3, 21);
      con.SetColor(15, 0);
      con.PrintText("How many players (1-4)?");
      PromptBeep(game);
      const console::KeyCode key = con.WaitKey();
      if (key == kF1) {
        ShowHelp(con, 2);
      } else if (key == kF2) {
        ToggleSound(game);
      } else if (key == kEsc) {
        LeaveGame(game, 15);
      } else if (key >= '1' && key <= '4') {
        s.playerCount = static_cast<int16_t>(key - '0');
        break;
      }
    }
    con.WriteText(std::string(39, ' '), 3, 20, 0);

    const console::TextinHooks hooks{[&con](int topic) { ShowHelp(con, topic); },
                                     [&game] { ToggleSound(game); }};
    for (int p = 1; p <= s.playerCount; ++p) {
      con.SetColor(15, 0);
      con.MoveCursor(3, 21);
      con.PrintText("Player #" + std::to_string(p));
      con.MoveCursor(3, 32);
      PromptBeep(game);
      std::string text(8, ' ');
      int exitCode = 0;
      console::TEXTIN(con, text, 8, 0, 0, exitCode, 112, 3, hooks);
      if (exitCode == 2) LeaveGame(game, 0);
      // Trailing blanks go, leading blanks stay; a blank name becomes "Player " and the digit.
      std::string name = WithoutTrailingBlanks(text);
      if (name.empty()) name = "Player " + std::to_string(p);
      s.playerNames[static_cast<size_t>(p)] = name;
      PrintName(game, p);
    }
    con.WriteText(std::string(39, ' '), 3, 20, 0);
    con.WriteText(std::string(70, ' '), 25, 1, 7);
  }
  con.SaveRegion(1, 1, 25, 80, game.savedGameScreen);
}

namespace {
// One turn of the current player. False when ESC ended the game.
bool PlayTurn(Game& game) {
  console::Console& con = game.console;
  GameState& s = game.state;
  con.RestoreRegion(1, 1, 25, 80, game.savedGameScreen);
  // The first turn of a further game wipes the last game's scores and round label.
  if (s.newGame) EndTurn(game);

  con.MoveCursor(24, 34);
  if (s.monoDisplay) {
    con.SetColor(15, 0);
  } else {
    con.SetColor(12, 4);
  }
  con.PrintText(kFieldFiller);

  con.MoveCursor(3, 20);
  con.SetColor(15, 0);
  con.PrintText(s.playerNames[static_cast<size_t>(s.currentPlayer)] +
                ", hit any key to start spinner.");
  for (;;) {
    PromptBeep(game);
    const console::KeyCode key = con.WaitKey();
    if (key == kF1) {
      ShowHelp(con, 4);
      con.SetColor(15, 0);
    } else if (key == kF2) {
      ToggleSound(game);
    } else if (key == kAltN) {
      ShowRecordNumber(game);
    } else if (key == kEsc) {
      return false;
    } else {
      break;
    }
  }
  con.WriteText(std::string(40, ' '), 3, 19, 0);

  const bool noScores = s.playerScores[1] == 0 && s.playerScores[2] == 0 &&
                        s.playerScores[3] == 0 && s.playerScores[4] == 0;
  if (RunSpinner(game)) return false;
  con.RestoreRegion(1, 1, 25, 80, game.savedGameScreen);
  // Until somebody scores in a game, the score row shows nothing.
  if (noScores) con.FillRegion(21, 19, 21, 56, 14);
  ShowAnswers(game);
  PreviewAnswers(game);
  ShowQuestion(game);
  if (RunCountdown(game)) return false;
  EndTurn(game);
  return true;
}
}  // namespace

void RunGame(Game& game) {
  GameState& s = game.state;
  for (;;) {
    for (int p = 1; p <= 4; ++p) s.playerScores[static_cast<size_t>(p)] = 0;
    s.currentPlayer = 1;
    s.roundNumber = 1;
    while (s.roundNumber <= 10) {
      if (!PlayTurn(game)) break;  // ESC: the interrupted turn does not advance the position
      ++s.currentPlayer;
      if (s.currentPlayer > s.playerCount) {
        ++s.roundNumber;
        s.currentPlayer = 1;
      }
      ++s.questionPosition;
    }
    // Returns when a further game is to be played with the same players.
    FinishGame(game);
  }
}

void PlayGame(Game& game) {
  AskSound(game);
  EnterPlayers(game);
  RunGame(game);
}

}  // namespace korvalen
