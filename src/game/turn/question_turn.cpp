// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/question_turn.h"

#include <array>
#include <string>

#include "console/keys.h"
#include "game/core/sound_cues.h"
#include "game/questions/question_bank.h"

namespace korvalen {

namespace {
constexpr int kCountdownSeconds = 20;
constexpr int kBarColumn = 10;
constexpr int kPenaltyPerSecond = 5;
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kDarkShade = 178;

// The prompt line is cleared from column 19 for 39 cells.
void ClearPromptLine(Game& game) {
  game.console.WriteText(std::string(39, ' '), 3, 19, 0);
}

// What one look at the keyboard found.
enum class Poll { kNothing, kAnswer, kEsc };
}  // namespace

void ShowAnswers(Game& game) {
  auto& con = game.console;
  const GameState& s = game.state;
  // Printed in the colour the spinner leaves: white on black.
  con.MoveCursor(3, 20);
  con.PrintText("OK ");
  con.PrintText(s.playerNames[static_cast<size_t>(s.currentPlayer)]);
  con.PrintText(", here's your");
  con.PrintInteger(s.spinValue);
  con.PrintText("pointer.");

  // Clicks only reads "Sound OFF" here: the tunes and music stay silent.
  WriteSoundLabel(game, s.soundMode == SoundMode::kOn);
  con.PauseTicks(18);

  LoadQuestion(game);
  for (size_t i = 0; i < 4; ++i) {
    const std::string line =
        std::string(1, static_cast<char>('A' + i)) + ". " + game.question.answerTexts[i];
    con.WriteText(line, 7 + static_cast<int>(i), 20, 15);
  }

  con.MoveCursor(25, 1);
  con.PrintText("Round");
  con.PrintUsing("###", s.roundNumber);

  // The number in the question file, not the position in the order.
  con.SetColor(1, 7);
  con.MoveCursor(24, 34);
  con.PrintText("Question ");
  con.PrintUsing("###", game.recordNumber);
  con.SetColor(15, 0);
}

void PreviewAnswers(Game& game) {
  for (int i = 0; i < 3; ++i) {
    Click(game);
    game.console.PauseTicks(18);
  }
}

void ShowQuestion(Game& game) {
  for (size_t b = 0; b < 3; ++b) {
    game.console.WriteText(game.question.questionLines[b], 14 + static_cast<int>(b), 20, 15);
  }
  PromptBeep(game);
  game.console.PauseTicks(12);
}

bool RunCountdown(Game& game) {
  auto& con = game.console;
  GameState& s = game.state;
  const bool mono = s.monoDisplay;
  const int timeLeftColour = mono ? 7 : 1;    // light grey / blue on black
  const int timeSpentColour = mono ? 0 : 76;  // black on black / light red on red

  // Letters typed without Shift from now on arrive as capitals.
  con.SetCapsLock();
  for (int i = 1; i <= kCountdownSeconds; ++i) {
    con.WriteText(std::string(1, static_cast<char>(kFullBlock)), i + 2, kBarColumn, timeLeftColour);
  }

  int timePenalty = 0;
  char answer = 0;
  // An answer poll acts on A-D and a-d only; a full poll also ends the game on ESC. Every other key
  // (function keys included, whose second byte may look like a letter) is dropped.
  auto poll = [&](bool full) {
    const std::string key = con.PollKey();
    if (key.size() != 1) return Poll::kNothing;
    const char c = key[0];
    if (c >= 'A' && c <= 'D') {
      answer = c;
      return Poll::kAnswer;
    }
    // A small letter is the player's answer too, typed before Caps Lock came on or without it:
    // it counts as its capital.
    if (c >= 'a' && c <= 'd') {
      answer = static_cast<char>(c - 'a' + 'A');
      return Poll::kAnswer;
    }
    if (full && c == console::key::kEsc) return Poll::kEsc;
    return Poll::kNothing;
  };

  // The fixed points of every second at which the keyboard is looked at. Returns true on ESC;
  // `answer` is set when an answer key ended the countdown.
  auto countdown = [&]() {
    for (int second = 1; second <= kCountdownSeconds; ++second) {
      if (poll(false) == Poll::kAnswer) return false;
      for (int t = 0; t < 18; ++t) {
        const Poll p = poll(true);
        if (p == Poll::kEsc) return true;
        if (p == Poll::kAnswer) return false;
        con.PauseTicks(1);
      }
      const Poll p = poll(true);
      if (p == Poll::kEsc) return true;
      if (p == Poll::kAnswer) return false;
      Click(game);
      if (poll(false) == Poll::kAnswer) return false;
      con.WriteText(std::string(1, static_cast<char>(kDarkShade)), second + 2, kBarColumn,
                    timeSpentColour);
      if (poll(false) == Poll::kAnswer) return false;
      timePenalty += kPenaltyPerSecond;
      if (poll(false) == Poll::kAnswer) return false;
    }
    return false;
  };

  if (countdown()) return true;

  int16_t& score = s.playerScores[static_cast<size_t>(s.currentPlayer)];
  if (answer != 0 && answer == game.question.answerLetter) {
    ClearPromptLine(game);
    con.SetColor(31, 0);  // blinking bright white
    con.MoveCursor(3, 36);
    con.PrintText("CORRECT");
    game.turnStartScore = score;
    score = static_cast<int16_t>(score - timePenalty + s.spinValue);
    PlayCorrectSound(game);
    con.PauseTicks(24);
  } else if (answer != 0) {
    PlayWrongSound(game);
    game.turnStartScore = score;
  } else {
    // Time up: no sound, no points.
    game.turnStartScore = score;
  }

  ClearPromptLine(game);
  con.SetColor(15, 0);
  for (int f = 1; f <= kCountdownSeconds; ++f) con.WriteText(" ", f + 2, kBarColumn, 0);
  return false;
}

void PlayCorrectSound(Game& game) {
  auto& con = game.console;
  switch (game.state.soundMode) {
    case SoundMode::kClicksOnly:
      con.Tone(400, 2);
      con.PauseTicks(18);
      break;
    case SoundMode::kOn: {
      static constexpr std::array<const char*, 6> kFanfare = {"O2 L7 F", "O2 L11 D", "O2 L11 F",
                                                              "O3 L6 D", "O3 L11 C", "O3 L8 D"};
      for (const char* music : kFanfare) con.PlayMusic(music);
      break;
    }
    case SoundMode::kOff:
      con.PauseTicks(18);
      break;
  }
}

void PlayWrongSound(Game& game) {
  if (game.state.soundMode == SoundMode::kOn) game.console.PlayTune(1);
}

}  // namespace korvalen
