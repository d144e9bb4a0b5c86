// SPDX-License-Identifier: GPL-3.0-or-later
// Every byte a name can hold in the high-score file (all but the line ends and the comma that ends
// a name) is shown in the box as that byte, its code page 437 glyph, and written back to the file
// as it was. A player's name that holds control codes cannot break the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/results/high_scores.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

// The bytes a stored name may hold, in order. A double quote stands inside a name, never first,
// and a blank inside, never at an end (leading blanks are skipped, trailing ones not shown).
std::vector<std::string> NamesOfEveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n' || b == ',' || b == ' ' || b == '"') continue;
    bytes += static_cast<char>(b);
  }
  std::vector<std::string> names;
  for (size_t at = 0; at < bytes.size(); at += 12) names.push_back(bytes.substr(at, 12));
  // The last name is short; the blank and the quote go inside the first.
  names[0].insert(3, " \"");
  return names;
}

TEST_F(ResultsTest, EveryByteANameCanHoldIsShownAsItsGlyphAndKept) {
  const std::vector<std::string> names = NamesOfEveryByte();
  std::vector<bool> seen(256, false);
  for (size_t first = 0; first < names.size(); first += kStoredRanks) {
    std::string file;
    std::vector<std::string> table;
    for (size_t h = 0; h < kStoredRanks; ++h) {
      const std::string name = first + h < names.size() ? names[first + h] : "Zed";
      table.push_back(name);
      file += name + "\r\n " + std::to_string(500 - 100 * static_cast<int>(h)) + " \r\n";
    }
    WriteFile(kHighScoreFile, file);
    game.state = GameState{};
    UpdateHighScores(game);
    for (size_t h = 0; h < kStoredRanks; ++h) {
      const std::string& name = table[h];
      EXPECT_EQ(Text(static_cast<int>(h) + 2, 30, static_cast<int>(name.size())), name) << h;
      for (char c : name) seen[static_cast<uint8_t>(c)] = true;
    }
    EXPECT_EQ(ReadFile(kHighScoreFile), file);
    EXPECT_TRUE(game.saveFailures.empty());
  }
  for (int b = 0; b < 256; ++b) {
    const bool mayHold = b != '\r' && b != '\n' && b != ',';
    EXPECT_EQ(seen[static_cast<size_t>(b)], mayHold) << b;
  }
}

// A name given as P:X♪ 9999 (♪ is 13, a carriage return) would forge an entry, and P:Z→ (→ is 26,
// the Ctrl-Z end mark) would hide the whole table: each control code is stored as a blank, and the
// table reads back whole, the next game's entry with it.
TEST_F(ResultsTest, ANameWithControlCodesIsStoredWithBlanksAndBreaksNothing) {
  for (int code = 0; code < 0x20; ++code) {
    const std::string name = std::string("X") + static_cast<char>(code) + " 9999";
    std::filesystem::remove(folder / kHighScoreFile);
    SetPlayers({{name, 700}});
    UpdateHighScores(game);
    SetPlayers({{"Next", 600}});
    UpdateHighScores(game);
    EXPECT_EQ(ReadFile(kHighScoreFile),
              "X  9999\r\n 700 \r\nNext\r\n 600 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n")
        << code;
    EXPECT_TRUE(game.saveFailures.empty()) << code;
  }
}

}  // namespace
}  // namespace korvalen
