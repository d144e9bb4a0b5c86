// SPDX-License-Identifier: GPL-3.0-or-later
// The game-wide state: one object for the run, handed by reference to every operation.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/random.h"
#include "console/screen_image.h"

namespace korvalen {

enum class SoundMode { kOn, kClicksOnly, kOff };

// Slots 1-4 are the players; slot 0 is never used, so player p is slot p as in the rules.
struct GameState {
  SoundMode soundMode = SoundMode::kOn;
  bool monoDisplay = false;
  int16_t playerCount = 0;
  std::array<std::string, 5> playerNames{};
  std::array<int16_t, 5> playerScores{};
  int16_t currentPlayer = 1;
  int16_t roundNumber = 1;
  int16_t spinValue = 0;
  int16_t questionPosition = 1;  // 1-based position in the question order of the next question
  bool newGame = false;
};

// One question as stored: three 36-character lines, four 24-character answers, the letter.
struct QuestionRecord {
  std::array<std::string, 3> questionLines{};
  std::array<std::string, 4> answerTexts{};
  char answerLetter = ' ';
};

constexpr int kMaxQuestions = 600;     // the most the question order holds
constexpr int kQuestionsPerGame = 40;  // ten rounds of at most four players

struct QuestionBank {
  int16_t questionCount = 0;
  // questionOrder[i] is the record number asked at position i; slot 0 is never used.
  std::array<float, kMaxQuestions + 1> questionOrder{};
  int16_t savedPosition = 0;
  // The order in use could not be written to the order file. Until one can, no position is saved:
  // the state file keeps the position that belongs to the order on disk, so a later start does not
  // resume the old, used-up order at a position meant for this one.
  bool orderUnsaved = false;
};

// A folder as the player would look for it: absolute, without a trailing slash; as given when the
// system cannot say where it is.
inline std::filesystem::path WholeFolderPath(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(folder, ec);
  if (ec) whole = folder;
  std::string text = whole.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Everything a run of the game holds: the state, the bank, the two pictures, the screen a turn
// starts from, and the console services underneath.
struct Game {
  explicit Game(console::Console& c, std::filesystem::path dataFolder = ".")
      : console(c), folder(std::move(dataFolder)) {}

  // The data folder as the messages and the closing screen name it: from the root, as it was when
  // the game started, also once it has been renamed or removed under the running game.
  std::filesystem::path WholeFolder() const {
    return startFolder.empty() ? WholeFolderPath(folder) : startFolder;
  }

  console::Console& console;
  std::filesystem::path folder;  // where the data files are found (the current directory)
  // WholeFolderPath(folder) taken as the game starts; empty until then.
  std::filesystem::path startFolder;
  GameState state;
  QuestionBank bank;
  console::ScreenImage gameImage{};
  console::ScreenImage titleImage{};
  console::ScreenImage savedGameScreen{};
  int16_t turnStartScore = 0;
  // The turn's question, loaded by ShowAnswers, and its record number.
  QuestionRecord question;
  int recordNumber = 0;
  console::Random random;
  // Saves that failed; told once the game has ended and the terminal is back to normal.
  std::vector<std::string> saveFailures;
};

}  // namespace korvalen
