// SPDX-License-Identifier: GPL-3.0-or-later
// A Game for tests: its own temporary data folder with a small question file, the question order
// set in memory, and a keyboard, clock and speaker that the test scripts.
#pragma once

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "game/core/game_state.h"
#include "game/questions/question_file.h"
#include "support/poll_counting_platform.h"

namespace korvalen::testing {

// One question as a test writes it; texts are padded with blanks (or cut) to their widths.
struct FixtureQuestion {
  std::array<std::string, 3> lines;
  std::array<std::string, 4> answers;
  char letter = 'A';
};

inline std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The bytes of a question file of these questions.
inline std::vector<uint8_t> QuestionFileBytes(const std::vector<FixtureQuestion>& questions) {
  std::vector<QuestionRecord> records;
  for (const auto& q : questions) records.push_back({q.lines, q.answers, q.letter});
  return question_file::QuestionFileBytes(records);
}

// A stretch of a row of the console's cells as they are now (the platform holds the last screen
// shown, which is older when no wait came since).
inline std::string CellText(const console::Console& console, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    out += static_cast<char>(
        console.cells()[static_cast<size_t>(console::CellIndex(row, column + i))].character);
  }
  return out;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvalen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

// Three questions whose answers are B, C and A, asked in the order 2, 3, 1.
inline std::vector<FixtureQuestion> SmallBank() {
  return {
      {{"Who won the first football World", "Cup, played in 1930?", ""},
       {"Brazil", "Uruguay", "Argentina", "Italy"},
       'B'},
      {{"How many players does a baseball", "team field at one time?", ""},
       {"Seven", "Eight", "Nine", "Ten"},
       'C'},
      {{"In which sport is the Stanley Cup", "awarded?", ""},
       {"Ice hockey", "Basketball", "Rugby", "Cricket"},
       'A'},
  };
}

// The game, its console and its platform, with the bank's questions in KORVALEN.ANS and the order
// in memory (position p asks record order[p - 1]). One player, "Ann", at position 1 of round 1.
class FixtureGame {
 public:
  explicit FixtureGame(const std::vector<FixtureQuestion>& questions = SmallBank(),
                       const std::vector<int>& order = {2, 3, 1}) {
    folder.WriteFile("KORVALEN.ANS", QuestionFileBytes(questions));
    game.bank.questionCount = static_cast<int16_t>(questions.size());
    for (size_t i = 0; i < order.size(); ++i) {
      game.bank.questionOrder[i + 1] = static_cast<float>(order[i]);
    }
    game.state.playerCount = 1;
    game.state.playerNames[1] = "Ann";
    game.state.currentPlayer = 1;
    game.state.roundNumber = 1;
    game.state.questionPosition = 1;
  }

  // The record asked at the current position, as the test wrote it.
  int CurrentRecord() const {
    return static_cast<int>(
        game.bank.questionOrder[static_cast<size_t>(game.state.questionPosition)]);
  }

  TempFolder folder;
  PollCountingPlatform platform;
  console::Console console{platform};
  Game game{console, folder.path()};
};

}  // namespace korvalen::testing
